// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { dataMatrix, IDS, startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { authScopes, Quorvane_tRPC_Client } from '@quorvane/trpc-client';
import { buildDatasetJson, gatherAllData, type ReadyTRPC } from './gatherAllData';

let api: TestApi;

async function trpcFor(sub: string, roles?: string): Promise<{ trpc: ReadyTRPC; token: string }> {
  const token = await api.mint({ sub, scope: authScopes.join(' '), ...(roles && { roles }) });
  const url = new URL(api.trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  const auth = { isAuthenticated: true, getAccessTokenSilently: async () => token, getAccessTokenWithPopup: async () => token };
  client.auth = auth;
  return {
    token,
    trpc: {
      initialized: true,
      getClient: () => client.client,
      acquireAccessToken: () => client.acquireAccessToken(),
      setAuth: (session) => void (client.auth = session),
    },
  };
}

const SECOND_PATIENT = '00000000-0000-4000-8000-000000000006';
const EXTRA_SCANS = Array.from({ length: 3 }, (_, i) => ({
  data: dataMatrix(200 + i),
  uploaded_at: 100 + i,
  patient_id: SECOND_PATIENT,
  clinic_id: IDS.otherClinic,
  user_id: IDS.outsider,
  scan_id: `40000000-0000-4000-8000-00000000010${i}`,
}));

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  api = await startTestApi();
});
afterAll(() => api?.close());
beforeEach(async () => {
  await api.reset();
  await api.setFaults({});
  await api.seed({
    ...WORLD,
    users: [...WORLD.users!, { uid: SECOND_PATIENT, firstName: 'Second', lastName: 'Person', createdAt: 6 }],
    patients: [
      ...WORLD.patients!,
      { user_id: SECOND_PATIENT, clinic_id: IDS.otherClinic, addedAt: 21, fullName: 'Second Person', sex: 'male' },
      // The same patient at a second clinic: held once, as the reference that arrived last.
      { user_id: IDS.patient, clinic_id: IDS.otherClinic, addedAt: 22, fullName: 'Pat Ient' },
    ],
    biometrics: [
      { patient_id: IDS.patient, addedAt: 1, measuredAt: 1, biometric_type: 'dob', biometric_value: { dob_iso_string: '1980-01-02T00:00:00.000Z' } },
    ],
    scans: [...WORLD.scans!, ...EXTRA_SCANS],
    tags: [
      {
        scan_tag_ref_id: '70000000-0000-4000-8000-000000000001',
        assessment_id: IDS.assessment,
        tag_name: 'Resting',
        scan_id: IDS.scan,
        session_id: IDS.session,
        user_id: IDS.clinician,
        clinic_id: IDS.clinic,
        tag_time: 41,
        uploaded_at: 42,
      },
    ],
  });
});

describe('gathering the anonymised dataset', () => {
  it('holds every scan and record of a seeded server and no patient name', async () => {
    const { trpc, token } = await trpcFor(SUBJECTS.administrator, 'Quorvane Admin');
    const toasts: string[] = [];
    await api.clearRequests();
    const dataset = await gatherAllData(trpc, (t) => void toasts.push(t.message), token);

    expect(toasts).toEqual([
      'Finished loading all scans! Downloaded 4 scans!',
      'Received 2 patients from the server total!',
      'Received 1 biometrics from the server',
      'Received 1 scan sessions from the server',
      'Received 2 assessments from the server',
      'Received 1 tags from the server',
    ]);
    const file = JSON.parse(buildDatasetJson(dataset)) as Record<string, Record<string, Record<string, unknown>>>;
    expect(Object.keys(file)).toEqual(['scans', 'patients', 'biometrics', 'assessments', 'tags', 'sessions']);
    expect(Object.keys(file.scans)).toEqual([IDS.scan, ...EXTRA_SCANS.map((scan) => scan.scan_id)]);
    expect(file.scans[IDS.scan]).toEqual(WORLD.scans![0]);
    expect(file.patients[IDS.patient]).toEqual({ user_id: IDS.patient, clinic_id: IDS.otherClinic, addedAt: 22 });
    expect(file.patients[SECOND_PATIENT]).toEqual({ user_id: SECOND_PATIENT, clinic_id: IDS.otherClinic, addedAt: 21, sex: 'male' });
    const text = buildDatasetJson(dataset);
    expect(text).not.toMatch(/fullName|Pat Ient|Second Person/);
    expect(text).not.toContain('\n');

    // One token for the whole gathering, every call alone; a paged kind asks until a page brings nothing new.
    const requests = await api.requests();
    expect(requests.every((request) => !request.batched && request.paths.length === 1)).toBe(true);
    expect(requests.map((request) => request.paths[0])).toEqual([
      'scans.query',
      'scans.query',
      'clinics.list_patients',
      'clinics.list_patients',
      'biometrics.get',
      'scan_sessions.list_scan_sessions',
      'scan_sessions.list_scan_sessions',
      'assessments.list',
      'scan_tags.list_tags',
    ]);
  });

  it('writes only the documented fields, whatever else the server starts sending', async () => {
    const { trpc, token } = await trpcFor(SUBJECTS.administrator, 'Quorvane Admin');
    const scan = { ...WORLD.scans![0], internal_note: 'do not export', data: { ...dataMatrix(), checksum: 'x' } };
    const patient = { user_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 20, fullName: 'Pat Ient', email: 'pat@x.test', _id: 'db-1' };
    // A server that ignores paging: every page holds the same records.
    await api.setFaults({
      'scans.query': { raw_body: JSON.stringify({ result: { data: [scan] } }) },
      'clinics.list_patients': { raw_body: JSON.stringify({ result: { data: [patient] } }) },
    });
    await api.clearRequests();
    const dataset = await gatherAllData(trpc, () => {}, token);
    const file = JSON.parse(buildDatasetJson(dataset)) as Record<string, Record<string, Record<string, unknown>>>;
    expect(file.scans[IDS.scan]).toEqual(WORLD.scans![0]);
    expect(file.patients[IDS.patient]).toEqual({ user_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 20 });
    const paths = (await api.requests()).map((request) => request.paths[0]);
    expect(paths.filter((path) => path === 'scans.query')).toHaveLength(2);
    expect(paths.filter((path) => path === 'clinics.list_patients')).toHaveLength(2);
  });

  it('leaves out each record stored before the rules and says how many of each kind', async () => {
    const store = api.server.store;
    const broken = dataMatrix();
    (broken.matrix[0][0][0] as { sample_value: unknown }).sample_value = null;
    store.insertScan({ ...EXTRA_SCANS[0], scan_id: '40000000-0000-4000-8000-000000000200', data: broken as never });
    store.insertSession({ session_id: '30000000-0000-4000-8000-000000000200', created_at: -86_400_000, user_id: IDS.clinician, patient_id: IDS.patient, clinic_id: IDS.clinic });
    store.insertAssessment({ assessment_id: '20000000-0000-4000-8000-000000000200', title: 'X', objective: 'Older rules', ownership: { global: true } });
    store.insertTagRef({ scan_tag_ref_id: '70000000-0000-4000-8000-000000000200', assessment_id: IDS.assessment, tag_name: 'Rest!', scan_id: IDS.scan, session_id: IDS.session, user_id: IDS.clinician, clinic_id: IDS.clinic, tag_time: 43, uploaded_at: 44 });
    store.insertBiometric({ patient_id: IDS.patient, addedAt: 1, measuredAt: 1, biometric_type: 'weight', biometric_value: { units: 'kg', value: 0 } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { trpc, token } = await trpcFor(SUBJECTS.administrator, 'Quorvane Admin');
    const toasts: string[] = [];
    const dataset = await gatherAllData(trpc, (t) => void toasts.push(t.message), token);
    expect(toasts).toEqual([
      '1 scan could not be exported. Its stored record does not meet the rules for scan records.',
      'Finished loading all scans! Downloaded 4 scans!',
      'Received 2 patients from the server total!',
      '1 biometric could not be exported. Its stored record does not meet the rules for biometric records.',
      'Received 1 biometrics from the server',
      '1 scan session could not be exported. Its stored record does not meet the rules for scan session records.',
      'Received 1 scan sessions from the server',
      '1 assessment could not be exported. Its stored record does not meet the rules for assessment records.',
      'Received 2 assessments from the server',
      '1 tag could not be exported. Its stored record does not meet the rules for scan tag records.',
      'Received 1 tags from the server',
    ]);
    const text = buildDatasetJson(dataset);
    for (const left of ['000000000200', 'Rest!', '"X"']) expect(text).not.toContain(left);
  });

  it.each<[string, string, string]>([
    ['scans', 'scans.query', 'Failed to load scans from the server'],
    ['biometrics that are no list', 'biometrics.get', 'Failed to loads all biometrics from the server'],
    ['tags', 'scan_tags.list_tags', 'Failed to loads all tags from the server'],
  ])('fails with the step message when %s fail', async (_, path, message) => {
    const { trpc, token } = await trpcFor(SUBJECTS.administrator, 'Quorvane Admin');
    const fault = path === 'biometrics.get' ? { raw_body: JSON.stringify({ result: { data: { not: 'a list' } } }) } : { error: { code: 'INTERNAL_SERVER_ERROR' as const, message: 'boom' } };
    await api.setFaults({ [path]: fault });
    await expect(gatherAllData(trpc, () => {}, token)).rejects.toThrow(message);
  });

  it('is refused to a user who is not an administrator', async () => {
    const { trpc, token } = await trpcFor(SUBJECTS.owner);
    await expect(gatherAllData(trpc, () => {}, token)).rejects.toThrow('Failed to load scans from the server');
  });

  it('gives empty maps and an empty list for an empty server', async () => {
    await api.reset();
    await api.seed({ users: WORLD.users!.slice(0, 1) });
    const { trpc, token } = await trpcFor(SUBJECTS.administrator, 'Quorvane Admin');
    const dataset = await gatherAllData(trpc, () => {}, token);
    expect(buildDatasetJson(dataset)).toBe('{"scans":{},"patients":{},"biometrics":[],"assessments":{},"tags":{},"sessions":{}}');
  });
});
