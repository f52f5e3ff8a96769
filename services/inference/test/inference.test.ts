import { generateKeyPair } from 'jose';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  biologicalAgeOf,
  createTestTokenIssuer,
  startInferenceServer,
  type RunningInferenceServer,
} from '../src';

type Issuer = Awaited<ReturnType<typeof createTestTokenIssuer>>;

const APP_ORIGIN = 'http://localhost:3000';

function scan(value: (front: number, back: number, sample: number) => number) {
  const settings = {
    num_front_leads: 2,
    num_back_leads: 2,
    num_samples_per_pair: 2,
    commutation_delay_ms: 22,
    inter_sample_delay_ms: 100,
    input_bus_voltage: 4.9875,
    voltage_measurement_scale_factor: 0.001,
    shunt_resistor: 140,
  };
  const matrix = [0, 1].map((f) =>
    [0, 1].map((b) => [0, 1].map((s) => ({ sample_value: value(f, b, s), timestamp_ms: 1000 + s * 100 }))),
  );
  return { matrix, measurement_settings: settings };
}

let issuer: Issuer;
let server: RunningInferenceServer;

beforeAll(async () => {
  issuer = await createTestTokenIssuer();
  server = await startInferenceServer({ port: 0, tokens: issuer.verifier, allowedOrigins: [APP_ORIGIN], testMode: true });
});

afterAll(async () => {
  await server?.close();
});

async function listModels(token: string | undefined, origin?: string) {
  return fetch(`${server.url}/api/models`, {
    headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), ...(origin ? { origin } : {}) },
  });
}

async function infer(token: string, body: unknown) {
  return fetch(`${server.url}/api/inference`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

describe('bearer tokens', () => {
  it('lists the models for a token with the listing scope', async () => {
    const response = await listModels(await issuer.mint({ scope: 'list:inference_models' }));
    expect(response.status).toBe(200);
    const models = (await response.json()) as { model_name: string }[];
    expect(models.map((model) => model.model_name)).toEqual(['bioelectric-age', 'bioelectric-age-lite']);
  });

  it.each<[string, () => Promise<string | undefined>, number, string]>([
    ['no token', async () => undefined, 401, 'invalid_token'],
    ['a token signed by another key', async () => issuer.mint(
      { scope: 'list:inference_models' },
      { key: (await generateKeyPair('RS256')).privateKey },
    ), 401, 'invalid_token'],
    ['another audience', () => issuer.mint({ scope: 'list:inference_models' }, { audience: 'https://other.test' }), 401, 'invalid_token'],
    ['another issuer', () => issuer.mint({ scope: 'list:inference_models' }, { issuer: 'http://localhost:9999/' }), 401, 'invalid_token'],
    ['an expired token', () => issuer.mint({ scope: 'list:inference_models' }, { expiresIn: Math.floor(Date.now() / 1000) - 60 }), 401, 'invalid_token'],
    ['the other endpoint\'s scope only', () => issuer.mint({ scope: 'openid inference:inference_models' }), 403, 'insufficient_scope'],
  ])('refuses %s', async (_name, token, status, error) => {
    const response = await listModels(await token());
    expect(response.status).toBe(status);
    expect(((await response.json()) as { error: string }).error).toBe(error);
    expect(response.headers.get('www-authenticate')).toContain(`error="${error}"`);
  });
});

describe('inference', () => {
  it('answers the deterministic age of the scan', async () => {
    const body = { model_name: 'bioelectric-age', model_version: '1.2.0', scan: scan((f, b, s) => 1000 * f + 100 * b + s) };
    const response = await infer(await issuer.mint({ scope: 'inference:inference_models' }), body);
    expect(response.status).toBe(200);
    // Samples sum to 4 * 1000 + 4 * 100 + 4 * 1 = 4404 -> 20 + 44.04.
    expect(await response.json()).toEqual({ biological_age: 64 });
    expect(biologicalAgeOf(body.scan)).toBe(64);
  });

  it.each<[string, unknown, number]>([
    ['a scan that fails the data-matrix schema', { model_name: 'bioelectric-age', model_version: '1.2.0', scan: { matrix: [] } }, 400],
    ['an extra field', { model_name: 'bioelectric-age', model_version: '1.2.0', scan: scan(() => 1), extra: 1 }, 400],
    ['an unknown model', { model_name: 'bioelectric-age', model_version: '9.9.9', scan: scan(() => 1) }, 404],
  ])('refuses %s', async (_name, body, status) => {
    const response = await infer(await issuer.mint({ scope: 'inference:inference_models' }), body);
    expect(response.status).toBe(status);
  });

  it('needs the inference scope', async () => {
    const body = { model_name: 'bioelectric-age', model_version: '1.2.0', scan: scan(() => 1) };
    const response = await infer(await issuer.mint({ scope: 'list:inference_models' }), body);
    expect(response.status).toBe(403);
  });
});

describe('cross-origin access and failure switch', () => {
  it('answers the application origins only', async () => {
    const token = await issuer.mint({ scope: 'list:inference_models' });
    expect((await listModels(token, APP_ORIGIN)).headers.get('access-control-allow-origin')).toBe(APP_ORIGIN);
    expect((await listModels(token, 'https://evil.test')).headers.get('access-control-allow-origin')).toBeNull();

    const preflight = await fetch(`${server.url}/api/inference`, {
      method: 'OPTIONS',
      headers: { origin: APP_ORIGIN, 'access-control-request-method': 'POST' },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get('access-control-allow-headers')).toContain('Authorization');
  });

  it('switches failures over HTTP and back', async () => {
    const token = await issuer.mint({ scope: 'list:inference_models' });
    const control = (failure: unknown) =>
      fetch(`${server.url}/_control/failure`, {
        method: 'PUT',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ failure }),
      });
    expect((await control('server-error')).status).toBe(200);
    const failing = await listModels(token);
    expect([failing.status, failing.statusText]).toEqual([500, 'Inference Engine Unavailable']);
    expect((await control('bogus')).status).toBe(400);
    expect((await control(null)).status).toBe(200);
    expect((await listModels(token)).status).toBe(200);
  });

  it('offers the failure switch only in test mode, only as JSON and to no other origin', async () => {
    const token = await issuer.mint({ scope: 'list:inference_models' });
    const outsideTests = await startInferenceServer({ port: 0, tokens: issuer.verifier, allowedOrigins: [APP_ORIGIN] });
    try {
      const json = { 'content-type': 'application/json' };
      const on = '{"failure":"server-error"}';
      // A page can send a text body to any address without asking first; the switch must not take it.
      const attempts: [string, string, Record<string, string>, string][] = [
        ['outside test mode', outsideTests.url, json, on],
        ['as text', server.url, { 'content-type': 'text/plain' }, 'server-error'],
        ['without a type', server.url, {}, 'server-error'],
        ['from a page of another origin', server.url, { ...json, origin: 'https://evil.example' }, on],
        ['from the application\'s own pages', server.url, { ...json, origin: APP_ORIGIN }, on],
      ];
      for (const [, url, headers, body] of attempts) {
        const response = await fetch(`${url}/_control/failure`, { method: 'PUT', headers, body });
        expect(response.status).toBeGreaterThanOrEqual(400);
      }
      expect((await listModels(token)).status).toBe(200);
      const outside = await fetch(`${outsideTests.url}/api/models`, { headers: { Authorization: `Bearer ${token}` } });
      expect(outside.status).toBe(200);
    } finally {
      await outsideTests.close();
    }
  });
});

describe('request log', () => {
  it('records each endpoint request with its answer and model, and is cleared over HTTP', async () => {
    await fetch(`${server.url}/_control/requests`, { method: 'DELETE', headers: { 'content-type': 'application/json' } });
    await listModels(await issuer.mint({ scope: 'list:inference_models' }));
    await infer(await issuer.mint({ scope: 'inference:inference_models' }), {
      model_name: 'bioelectric-age',
      model_version: '1.2.0',
      scan: scan(() => 1000),
    });
    await infer(await issuer.mint({ scope: 'list:inference_models' }), {});
    const log = await (await fetch(`${server.url}/_control/requests`)).json();
    expect(log).toEqual([
      { method: 'GET', path: '/api/models', status: 200 },
      { method: 'POST', path: '/api/inference', status: 200, model: 'bioelectric-age 1.2.0' },
      { method: 'POST', path: '/api/inference', status: 403 },
    ]);
    await fetch(`${server.url}/_control/requests`, { method: 'DELETE', headers: { 'content-type': 'application/json' } });
    expect(server.requests()).toEqual([]);
  });
});
