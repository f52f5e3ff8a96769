// @vitest-environment node
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { dataMatrix, IDS, startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { authScopes, Quorvane_tRPC_Client } from '@quorvane/trpc-client';
import { querySessionScansInPages } from './querySessionScansInPages';

let api: TestApi;

// 160 scans: six full pages of 25 and a short seventh of 10.
const SCANS = Array.from({ length: 160 }, (_, n) => ({
  data: dataMatrix(100 + (n % 50)),
  uploaded_at: 1_000 + n,
  measurement_time: 1_000 + n,
  patient_id: IDS.patient,
  clinic_id: IDS.clinic,
  user_id: IDS.clinician,
  scan_id: `41000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
  session_id: IDS.session,
}));

async function clientFor(sub: string): Promise<Quorvane_tRPC_Client> {
  const token = await api.mint({ sub, scope: authScopes.join(' ') });
  const url = new URL(api.trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  client.auth = { isAuthenticated: true, getAccessTokenSilently: async () => token, getAccessTokenWithPopup: async () => token };
  return client;
}

/** Counts the requests to the API that are on their way at once, from the page's side. */
function watchRequestsInFlight() {
  const platformFetch = globalThis.fetch;
  let inFlight = 0;
  let most = 0;
  vi.stubGlobal('fetch', (async (...args: Parameters<typeof fetch>) => {
    inFlight++;
    most = Math.max(most, inFlight);
    try {
      return await platformFetch(...args);
    } finally {
      inFlight--;
    }
  }) as typeof fetch);
  return { most: () => most };
}

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  api = await startTestApi();
  await api.seed({ ...WORLD, scans: SCANS });
});
afterAll(() => api?.close());
afterEach(async () => {
  vi.unstubAllGlobals();
  await api.setFaults({});
});

describe("a session's scans from the API server, page by page", () => {
  it('sends the first page with the reads of the same tick, then the other pages side by side, each alone, every scan once in order', async () => {
    const client = await clientFor(SUBJECTS.clinician);
    // Each answer takes a round trip's time, so pages asked for side by side are on their way together.
    await api.setFaults({ 'scans.query': { delay_ms: 30 } });
    await api.clearRequests();
    const watch = watchRequestsInFlight();
    const [scans] = await Promise.all([
      querySessionScansInPages(client.client, IDS.session),
      client.client.scan_tags.list_tags.query({ session_id: IDS.session }, { context: { requiredScopes: ['read:scan'] } }),
    ]);
    vi.unstubAllGlobals();

    expect(scans.map((scan) => scan.scan_id)).toEqual(SCANS.map((scan) => scan.scan_id));
    const requests = (await api.requests()).filter((request) => request.paths.includes('scans.query'));
    expect(requests[0]!.paths).toEqual(['scans.query', 'scan_tags.list_tags']);
    const alone = requests.slice(1);
    expect(alone.length).toBeGreaterThanOrEqual(6);
    expect(alone.every((request) => !request.batched && request.paths.length === 1)).toBe(true);
    expect(watch.most()).toBe(6);
  });

  it('fails when a page fails on the server', async () => {
    const client = await clientFor(SUBJECTS.clinician);
    await api.setFaults({ 'scans.query': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database away' } } });
    await expect(querySessionScansInPages(client.client, IDS.session)).rejects.toThrow('database away');
  });
});
