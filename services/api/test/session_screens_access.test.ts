import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { IDS, startTestApi, SUBJECTS, WORLD, type TestApi } from '../src';
import { ALL_SCOPES, rawCall } from './support';

const SERVER_NOW = 1_700_000_000_000;
const NEW_SESSION = '31000000-0000-4000-8000-000000000001';

// What the patient screens, the start-session wizard and the session loader
// read and write, asked for by a clinician of another clinic and retried by
// the clinic's own clinician.
describe('patient sessions across clinics', () => {
  let api: TestApi;
  let clinician: string;
  let otherClinicOwner: string;
  const call = (path: Parameters<typeof rawCall>[1], input: unknown, token: string) => rawCall(api.trpcUrl, path, input, token);

  beforeAll(async () => {
    api = await startTestApi({ now: () => SERVER_NOW });
    clinician = await api.mint({ sub: SUBJECTS.clinician, scope: ALL_SCOPES });
    // The outsider owns the other clinic: a member of a clinic, just not of the patient's.
    otherClinicOwner = await api.mint({ sub: SUBJECTS.outsider, scope: ALL_SCOPES });
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
  });

  it.each([
    ['naming its own clinic', IDS.otherClinic, 'NOT_FOUND', `Patient ${IDS.patient} not found in clinic ${IDS.otherClinic}`],
    ["naming the patient's clinic", IDS.clinic, 'FORBIDDEN', `You are not a member of clinic ${IDS.clinic}`],
  ])("a clinician of another clinic %s gets an error, not the patient's sessions", async (_, clinic_id, code, message) => {
    const outcome = await call('scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id }, otherClinicOwner);
    expect(outcome).toEqual({ ok: false, code, message, status: expect.any(Number) });
  });

  it.each([
    ['scan_sessions.get_scan_session', { session_id: IDS.session }],
    ['scan_sessions.read_notes', { session_id: IDS.session }],
    ['scan_tags.list_tags', { session_id: IDS.session }],
    ['scans.query', { type: 'session', session_id: IDS.session }],
    ['assessments.get', { assessment_id: IDS.assessment }],
    ['biometrics.create', [{ patient_id: IDS.patient, clinic_id: IDS.otherClinic, addedAt: 1, measuredAt: 1, biometric_type: 'weight', biometric_value: { value: 70, units: 'kg' } }]],
    ['scan_sessions.create_scan_session', { clinic_id: IDS.otherClinic, patient_id: IDS.patient, assessment_id: IDS.globalAssessment, session_id: NEW_SESSION }],
  ] as const)('a clinician of another clinic cannot reach %s', async (path, input) => {
    const outcome = await call(path, input, otherClinicOwner);
    expect(outcome).toMatchObject({ ok: false });
    expect(['FORBIDDEN', 'NOT_FOUND']).toContain((outcome as { code: string }).code);
  });

  it("the clinic's clinician reads the patient's sessions", async () => {
    expect(await call('scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }, clinician)).toEqual({
      ok: true,
      data: [WORLD.sessions![0]],
    });
  });

  it('a repeated create of the same session answers the stored session; a different one with that id is refused', async () => {
    const input = { clinic_id: IDS.clinic, patient_id: IDS.patient, assessment_id: IDS.assessment, session_id: NEW_SESSION };
    const first = await call('scan_sessions.create_scan_session', input, clinician);
    expect(first).toEqual({ ok: true, data: { ...input, user_id: IDS.clinician, created_at: SERVER_NOW } });
    expect(await call('scan_sessions.create_scan_session', input, clinician)).toEqual(first);
    const other = await call('scan_sessions.create_scan_session', { ...input, assessment_id: IDS.globalAssessment }, clinician);
    expect(other).toMatchObject({ ok: false, code: 'CONFLICT', message: `Scan session ${NEW_SESSION} already exists` });
    const sessions = await call('scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }, clinician);
    expect(sessions.ok && sessions.data).toHaveLength(2);
  });
});
