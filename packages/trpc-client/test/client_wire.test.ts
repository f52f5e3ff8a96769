import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDS, startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { MAX_URL_LENGTH, Quorvane_tRPC_Client } from '../src';
import { recordingSession, type RecordingSession } from './identity_session';

// The client against the real local API server on loopback; the server's
// request log shows what went over the wire.

let api: TestApi;
let client: Quorvane_tRPC_Client;
let auth: RecordingSession;

const mintFor = (sub: string) => (scope: string) => api.mint({ sub, scope });

beforeAll(async () => {
  api = await startTestApi();
});
afterAll(() => api.close());

beforeEach(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  await api.reset();
  await api.seed(WORLD);
  client = new Quorvane_tRPC_Client({
    server_hostname: '127.0.0.1',
    server_port: api.server.port,
    development: true,
  });
  auth = recordingSession(mintFor(SUBJECTS.clinician));
  client.auth = auth;
});
afterEach(() => vi.restoreAllMocks());

describe('base URL', () => {
  it.each([
    [true, 'http://127.0.0.1:4100/trpc'],
    [false, 'https://api.quorvane.test:443/trpc'],
  ])('development %s gives %s', (development, url) => {
    const host = development ? '127.0.0.1' : 'api.quorvane.test';
    const port = development ? 4100 : 443;
    expect(new Quorvane_tRPC_Client({ server_hostname: host, server_port: port, development }).url).toBe(url);
  });
});

describe('batching and tokens', () => {
  it("sends the session loader's five loads as one GET with one token for the union of their scopes", async () => {
    const c = client.client;
    const [assessment, scans, tags, notes, profile] = await Promise.all([
      c.assessments.get.query({ assessment_id: IDS.assessment }, { context: { requiredScopes: ['read:assessments'] } }),
      c.scans.query.query({ type: 'session', session_id: IDS.session }, { context: { requiredScopes: ['read:scan'] } }),
      c.scan_tags.list_tags.query({ session_id: IDS.session }, { context: { requiredScopes: ['read:scan'] } }),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }),
      c.scan_sessions.load_session_profile.query({ method: { global: true } }),
    ]);
    expect(assessment.title).toBe('Baseline');
    expect(scans.map((scan) => scan.scan_id)).toEqual([IDS.scan]);
    expect([tags, notes, profile.profile_name]).toEqual([[], null, 'Default Profile']);

    expect(auth.requests).toEqual([
      { scope: 'openid profile email read:assessments read:scan', audience: 'https://127.0.0.1' },
    ]);
    const [request, ...others] = await api.requests();
    expect(others).toEqual([]);
    expect(request).toMatchObject({
      method: 'GET',
      batched: true,
      paths: [
        'assessments.get',
        'scans.query',
        'scan_tags.list_tags',
        'scan_sessions.read_notes',
        'scan_sessions.load_session_profile',
      ],
      contentType: 'application/json',
      authorizationHeaders: 1,
      tokenScopes: ['openid', 'profile', 'email', 'read:assessments', 'read:scan'],
    });
  });

  it('sends a call that names no scope with a token for openid, profile and email alone', async () => {
    await client.client.scans.query.query({ type: 'exact', scan_id: IDS.scan }, { context: { noBatch: true } });
    expect(auth.requests.map((request) => request.scope)).toEqual(['openid profile email']);
    expect(await api.requests()).toMatchObject([{ batched: false, tokenScopes: ['openid', 'profile', 'email'] }]);
  });

  it('sends a noBatch call with a ready token alone, asking for no token and ignoring its scopes', async () => {
    const token = await api.mint({ sub: SUBJECTS.clinician, scope: 'openid read:scan' });
    const c = client.client;
    await Promise.all([
      c.scans.query.query({ type: 'exact', scan_id: IDS.scan }, { context: { noBatch: true, token, requiredScopes: ['list:patients'] } }),
      c.zones.get.query(IDS.zonesGroup, { context: { noBatch: true, token } }),
    ]);
    expect(auth.requests).toEqual([]);
    const requests = await api.requests();
    expect(requests.map((request) => [request.paths, request.batched, request.tokenScopes])).toEqual([
      [['scans.query'], false, ['openid', 'read:scan']],
      [['zones.get'], false, ['openid', 'read:scan']],
    ]);
    // A bare text input travels as a JSON text.
    expect(requests[1].url).toBe(`/trpc/zones.get?input=${encodeURIComponent(JSON.stringify(IDS.zonesGroup))}`);
  });

  it('lets one ready token serve the whole batch, and treats an empty token as none', async () => {
    const token = await api.mint({ sub: SUBJECTS.clinician, scope: 'openid read:scan' });
    const c = client.client;
    await Promise.all([
      c.scans.query.query({ type: 'exact', scan_id: IDS.scan }, { context: { token } }),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { requiredScopes: ['read:scan'] } }),
    ]);
    expect(auth.requests).toEqual([]);
    await c.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { token: '', noBatch: true } });
    expect(auth.requests.map((request) => request.scope)).toEqual(['openid profile email']);
  });

  it('sends mutations of one turn as one POST with their inputs in the body', async () => {
    const c = client.client;
    await Promise.all([
      c.scan_sessions.set_notes.mutate({ session_id: IDS.session, notes: 'first' }),
      c.biometrics.create.mutate(
        [{ patient_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 1, measuredAt: 1, biometric_type: 'heart_rate', biometric_value: { bpm: 61 } }],
        { context: { requiredScopes: ['upload:biometrics'] } },
      ),
    ]);
    expect(await api.requests()).toMatchObject([
      {
        method: 'POST',
        batched: true,
        url: '/trpc/scan_sessions.set_notes,biometrics.create?batch=1',
        contentType: 'application/json',
        tokenScopes: ['openid', 'profile', 'email', 'upload:biometrics'],
      },
    ]);
  });

  it('fails a batched call whose URL alone is too long, sends the others, and sends it when it goes alone', async () => {
    const oversized = 'x'.repeat(MAX_URL_LENGTH);
    const c = client.client;
    const [tooBig, fine] = await Promise.allSettled([
      c.zones.get.query(oversized),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }),
    ]);
    expect(tooBig).toMatchObject({ status: 'rejected', reason: { message: 'Input is too big for a single dispatch' } });
    expect(fine).toMatchObject({ status: 'fulfilled', value: null });
    expect((await api.requests()).map((request) => request.paths)).toEqual([['scan_sessions.read_notes']]);

    await expect(c.zones.get.query(oversized, { context: { noBatch: true } })).rejects.toThrow(/Invalid uuid/);
  });

  it('cuts a long gathering of queries into requests of at most 2,048 characters, in call order', async () => {
    const ids = Array.from({ length: 40 }, () => IDS.assessment);
    const answers = await Promise.all(
      ids.map((assessment_id) => client.client.assessments.get.query({ assessment_id }, { context: { requiredScopes: ['read:assessments'] } })),
    );
    expect(answers).toHaveLength(40);
    const requests = await api.requests();
    expect(requests.length).toBeGreaterThan(1);
    expect(requests.flatMap((request) => request.paths)).toHaveLength(40);
    const origin = `http://127.0.0.1:${api.server.port}`;
    for (const request of requests) expect((origin + request.url).length).toBeLessThanOrEqual(MAX_URL_LENGTH);
    // One token request per HTTP request.
    expect(auth.requests).toHaveLength(requests.length);
  });
});

describe('failures', () => {
  it('fails the whole request on a name that is not a scope, before any token request', async () => {
    const error = await client.client.scans.query
      .query({ type: 'exact', scan_id: IDS.scan }, { context: { requiredScopes: ['read:zone' as never] } })
      .then(
        () => new Error('expected a failure'),
        (caught: Error) => caught,
      );
    expect(error.message.startsWith('Invalid scopes to request access token for: ')).toBe(true);
    expect(JSON.parse(error.message.slice('Invalid scopes to request access token for: '.length))).toMatchObject([
      { message: 'Invalid auth scope', path: [0] },
    ]);
    expect(auth.requests).toEqual([]);
    expect(await api.requests()).toEqual([]);
  });

  it('refuses a batch in which two calls pass tokens', async () => {
    const token = await api.mint({ sub: SUBJECTS.clinician });
    const c = client.client;
    const results = await Promise.allSettled([
      c.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { token } }),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { token } }),
    ]);
    for (const result of results) {
      expect(result).toMatchObject({ reason: { message: 'More than one operation in tRPC httpBatch passed a token to headers()' } });
    }
  });

  it('cannot call before an identity session is set, and can once one is', async () => {
    const fresh = new Quorvane_tRPC_Client({ server_hostname: '127.0.0.1', server_port: api.server.port, development: true });
    expect(() => fresh.auth).toThrow('auth is not set for tRPC client');
    const call = () => fresh.client.scan_sessions.read_notes.query({ session_id: IDS.session });
    await expect(call()).rejects.toThrow('Error acquiring access token for tRPC client');
    fresh.auth = auth;
    await expect(call()).resolves.toBeNull();
  });

  it.each([
    ['an empty token', recordingSession(async () => ''), 'Failed to acquire access token for tRPC client'],
    ['no token at all', recordingSession(async () => 'x', { silent: false, popup: false }), 'Error acquiring access token for tRPC client'],
  ])('fails a call when the session gives %s', async (_, session, message) => {
    client.auth = session;
    await expect(client.client.scan_sessions.read_notes.query({ session_id: IDS.session })).rejects.toThrow(message);
  });

  it('uses the pop-up token when the silent request fails', async () => {
    client.auth = recordingSession(mintFor(SUBJECTS.clinician), { silent: false });
    await expect(client.client.scan_sessions.read_notes.query({ session_id: IDS.session })).resolves.toBeNull();
  });

  it.each([
    ['a batched query', (c: Quorvane_tRPC_Client) => c.client.scan_sessions.read_notes.query({ session_id: IDS.session })],
    ['an unbatched call', (c: Quorvane_tRPC_Client) =>
      c.client.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { noBatch: true } })],
  ])('gives up on %s that the server never answers', async (_, call) => {
    const silent = createServer(() => {});
    await new Promise<void>((resolve) => silent.listen(0, '127.0.0.1', resolve));
    try {
      const port = (silent.address() as AddressInfo).port;
      const slow = new Quorvane_tRPC_Client({ server_hostname: '127.0.0.1', server_port: port, development: true, callTimeLimitMs: 300 });
      slow.auth = auth;
      const started = Date.now();
      await expect(call(slow)).rejects.toThrow('The API server gave no answer within 300 ms');
      expect(Date.now() - started).toBeLessThan(5_000);
    } finally {
      silent.closeAllConnections();
      silent.close();
    }
  });

  it('rejects the calls a short batch answer leaves out with "Missing result"', async () => {
    await api.setFaults({ 'scan_sessions.read_notes': { drop_result: true } });
    const c = client.client;
    const [answered, missing] = await Promise.allSettled([
      c.assessments.get.query({ assessment_id: IDS.globalAssessment }, { context: { requiredScopes: ['read:assessments'] } }),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }),
    ]);
    expect(answered).toMatchObject({ status: 'fulfilled', value: { title: 'Standard' } });
    expect(missing).toMatchObject({ status: 'rejected', reason: { message: 'Missing result' } });
  });

  it.each([
    ['an envelope of another shape', '{"hello":"world"}', /^Unable to transform response from server$/],
    ['a body that is not JSON', '<html>busy</html>', /JSON/],
  ])('rejects %s', async (_, raw_body, message) => {
    await api.setFaults({ 'scan_sessions.read_notes': { raw_body } });
    await expect(
      client.client.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { noBatch: true } }),
    ).rejects.toThrow(message);
  });

  it('applies a single envelope answering a batch to every call of it', async () => {
    await api.setFaults({ 'scan_sessions.read_notes': { raw_body: '{"result":{"data":"shared"}}' } });
    const c = client.client;
    const answers = await Promise.all([
      c.scan_sessions.read_notes.query({ session_id: IDS.session }),
      c.scan_sessions.read_notes.query({ session_id: IDS.session }),
    ]);
    expect(answers).toEqual(['shared', 'shared']);
  });

  it('lets a delayed procedure answer after a later call that is not delayed', async () => {
    await api.setFaults({ 'scan_sessions.read_notes': { delay_ms: 300 } });
    const order: string[] = [];
    const c = client.client;
    await Promise.all([
      c.scan_sessions.read_notes.query({ session_id: IDS.session }, { context: { noBatch: true } }).then(() => order.push('notes')),
      c.zones.get.query(IDS.zonesGroup, { context: { noBatch: true } }).then(() => order.push('zones')),
    ]);
    expect(order).toEqual(['zones', 'notes']);
  });

  it("rejects with the server's error message", async () => {
    await expect(client.client.scan_sessions.get_scan_session.query(
      { session_id: IDS.unknown },
      { context: { requiredScopes: ['read:scan'] } },
    )).rejects.toThrow(`Scan session ${IDS.unknown} not found`);
    await api.setFaults({ 'zones.list': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'Database is busy' } } });
    await expect(
      client.client.zones.list.query({ type: 'CLINIC', clinic_id: IDS.clinic, include_global: true }),
    ).rejects.toThrow('Database is busy');
  });

  it('rejects with the network failure when the server cannot be reached', async () => {
    const unreachable = new Quorvane_tRPC_Client({ server_hostname: '127.0.0.1', server_port: 9, development: true });
    unreachable.auth = auth;
    await expect(unreachable.client.scan_sessions.read_notes.query({ session_id: IDS.session })).rejects.toThrow('fetch failed');
  });
});
