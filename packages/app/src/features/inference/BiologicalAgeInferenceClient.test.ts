// @vitest-environment node
import {
  createTestTokenIssuer,
  startInferenceServer,
  type FailureMode,
  type RunningInferenceServer,
} from '@quorvane/inference-service';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { BiologicalAgeInferenceClient } from './BiologicalAgeInferenceClient';

let server: RunningInferenceServer;
let client: BiologicalAgeInferenceClient;

const scan = {
  matrix: [[[{ sample_value: 1234, timestamp_ms: 1000 }, { sample_value: 1236, timestamp_ms: 1100 }]]],
  measurement_settings: {
    commutation_delay_ms: 22,
    input_bus_voltage: 4.9875,
    inter_sample_delay_ms: 100,
    num_back_leads: 1,
    num_front_leads: 1,
    num_samples_per_pair: 2,
    shunt_resistor: 140,
    voltage_measurement_scale_factor: 0.001,
  },
};
const request = { model_name: 'bioelectric-age', model_version: '1.2.0', scan };

beforeAll(async () => {
  const issuer = await createTestTokenIssuer();
  server = await startInferenceServer({ port: 0, tokens: issuer.verifier, allowedOrigins: [] });
  client = new BiologicalAgeInferenceClient({
    inference_server_url: server.url,
    getListModelsAuthToken: () => issuer.mint({ scope: 'list:inference_models' }),
    getUseModelInferenceAuthToken: () => issuer.mint({ scope: 'inference:inference_models' }),
  });
});

afterEach(() => {
  server.setFailureMode(null);
  vi.unstubAllEnvs();
});

afterAll(async () => {
  await server?.close();
});

async function outcome(call: () => Promise<unknown>): Promise<string> {
  try {
    return JSON.stringify(await call());
  } catch (error) {
    return (error as Error).message;
  }
}

describe('BiologicalAgeInferenceClient against the inference service', () => {
  it('lists the models, a description being optional', async () => {
    expect(await client.listInferenceModels()).toEqual([
      {
        model_name: 'bioelectric-age',
        model_version: '1.2.0',
        description: 'Biological age from the mean conductance of all electrode pairs',
      },
      { model_name: 'bioelectric-age-lite', model_version: '0.9.1' },
    ]);
  });

  it('answers the biological age of a scan', async () => {
    // (1234 + 1236) mod 6000 / 100 + 20
    expect(await client.inferBiologicalAge(request)).toEqual({ biological_age: 44.7 });
  });

  it.each<[FailureMode, RegExp, RegExp]>([
    ['unauthorized', /^Failed to fetch inference models: 401 Unauthorized$/, /^Failed to run age inference: 401 Unauthorized$/],
    [
      'server-error',
      /^Failed to fetch inference models: 500 Inference Engine Unavailable$/,
      /^Failed to run age inference: 500 Inference Engine Unavailable$/,
    ],
    ['non-json', /JSON/, /JSON/],
    [
      'extra-field',
      /^Invalid response format from inference models: \[[\s\S]*Unrecognized key\(s\) in object: 'accuracy'/,
      /^Invalid response format from age inference: \[[\s\S]*Unrecognized key\(s\) in object: 'confidence'/,
    ],
    ['age-as-text', /^\[/, /^Invalid response format from age inference: \[[\s\S]*"path": \[\s*"biological_age"/],
    ['listing-as-object', /^Invalid response format from inference models: \[[\s\S]*Expected array, received object/, /biological_age/],
  ])('with the service answering %s', async (mode, listing, inference) => {
    server.setFailureMode(mode);
    expect(await outcome(() => client.listInferenceModels())).toMatch(listing);
    expect(await outcome(() => client.inferBiologicalAge(request))).toMatch(inference);
  });

  it('fails with the token request\'s own message and sends nothing', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const noToken = new BiologicalAgeInferenceClient({
      inference_server_url: server.url,
      getListModelsAuthToken: async () => Promise.reject(new Error('Login required')),
      getUseModelInferenceAuthToken: async () => Promise.reject(new Error('Consent required')),
    });
    expect(await outcome(() => noToken.listInferenceModels())).toBe('Login required');
    expect(await outcome(() => noToken.inferBiologicalAge(request))).toBe('Consent required');
    expect(fetchSpy).not.toHaveBeenCalled();
    fetchSpy.mockRestore();
  });

  it('sends the request keys in order and the bearer token', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    await client.inferBiologicalAge({ scan, model_version: '1.2.0', model_name: 'bioelectric-age' });
    const [url, init] = fetchSpy.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(`${server.url}/api/inference`);
    expect(Object.keys(JSON.parse(init.body as string))).toEqual(['model_name', 'model_version', 'scan']);
    expect((init.headers as Record<string, string>).Authorization).toMatch(/^Bearer ey/);
    expect((init.headers as Record<string, string>)['Content-Type']).toBe('application/json');
    fetchSpy.mockRestore();
  });

  it('refuses a plain-HTTP service outside development builds before asking for a token', async () => {
    vi.stubEnv('NODE_ENV', 'production');
    const getToken = vi.fn(async () => 'token');
    const insecure = new BiologicalAgeInferenceClient({
      inference_server_url: server.url,
      getListModelsAuthToken: getToken,
      getUseModelInferenceAuthToken: getToken,
    });
    expect(await outcome(() => insecure.listInferenceModels())).toBe('Inference server URL must be HTTPS in production');
    expect(getToken).not.toHaveBeenCalled();
  });
});
