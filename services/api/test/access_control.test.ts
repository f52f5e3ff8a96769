import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { ProcedurePath } from '@quorvane/trpc-client';
import {
  dataMatrix,
  IDS,
  profileTabs,
  startTestApi,
  SUBJECTS,
  WORLD,
  zonesGroup,
  type TestApi,
} from '../src';
import { ALL_SCOPES, rawCall } from './support';

type Caller = 'administrator' | 'owner' | 'clinician' | 'outsider' | 'no token' | 'expired' | 'wrong audience';

const MEMBERS = 'administrator owner clinician';
const ADMIN = 'administrator';
const EVERYONE = 'administrator owner clinician outsider';
const OWNERS = 'administrator owner';

const uuid = (n: number) => `70000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

const biometric = {
  patient_id: IDS.patient,
  clinic_id: IDS.clinic,
  addedAt: 1,
  measuredAt: 1,
  biometric_type: 'heart_rate',
  biometric_value: { bpm: 60 },
};

const patientOptions = {
  firstName: 'Ann',
  middleName: 'Marie',
  lastName: 'Lee',
  email: 'ann@quorvane.test',
  dob: '1980-01-02T00:00:00.000Z',
  has_electrical_implants: false,
  weight: '72kg',
  weight_units: 'kg',
  height: '170',
  height_units: 'cm',
  activity_level: 'lightly-active',
  sex: 'female',
  gender: 'female',
  clinic_id: IDS.clinic,
  clinician_id: SUBJECTS.clinician,
};

// Each row: procedure, input, and the callers who may make the call. Everyone
// else is refused: FORBIDDEN for a signed-in caller, UNAUTHORIZED without a
// valid token.
const TABLE: [string, ProcedurePath, unknown, string][] = [
  ['own user records', 'users.get_associated_quorvane_users', undefined, EVERYONE],
  ['one clinic', 'clinics.list', { type: 'exact', clinic_id: IDS.clinic }, MEMBERS],
  ['clinics of a clinician', 'clinics.list', { type: 'by_clinic_membership', clinician_id: IDS.clinician, member_only: false }, 'administrator clinician'],
  ['clinics of an owner', 'clinics.list', { type: 'by_clinic_admin', clinic_admin_id: IDS.owner }, OWNERS],
  ['every clinic', 'clinics.list', { type: 'all' }, ADMIN],
  ['clinic patients', 'clinics.list_patients', { type: 'clinicPatients', clinic_id: IDS.clinic }, MEMBERS],
  ['every patient', 'clinics.list_patients', { type: 'all' }, ADMIN],
  ['add a patient', 'clinics.add_patient', patientOptions, MEMBERS],
  ['add a clinician', 'clinics.add_clinician', { clinic_id: IDS.clinic, clinician_id: IDS.outsider }, OWNERS],
  // A clinic made by anyone but an administrator could pass for a real one.
  ['create an own clinic', 'clinics.create', { name: 'New Clinic', owner_id: IDS.owner }, ADMIN],
  ['create a clinic for another user', 'clinics.create', { name: 'New Clinic', owner_id: IDS.clinician }, ADMIN],
  ['import a legacy clinic', 'clinics.create', { name: 'Old Clinic', owner_id: IDS.owner, clinic_id: uuid(1), legacy: true }, ADMIN],
  ['transfer ownership', 'admin.clinics.transfer_clinic_ownership', { clinic_id: IDS.clinic, clinician_id: IDS.clinician }, OWNERS],
  ['list users', 'admin.users.list', undefined, ADMIN],
  ['create a user', 'admin.users.create_new_quorvane_user', { email: 'new@quorvane.test', firstName: 'N', lastName: 'U', auth0: 'auth0|new-user-0001' }, ADMIN],
  ['import a legacy user', 'admin.users.legacy_user_import', { legacy_user: { uid: uuid(2), createdAt: 1, updatedAt: 2, legacy: true } }, ADMIN],
  ['import a legacy patient into a clinic', 'admin.users.legacy_user_import', { legacy_user: { uid: uuid(6), createdAt: 1, updatedAt: 2, legacy: true }, clinic_id: IDS.clinic, biometrics: [{ ...biometric, patient_id: uuid(6), biometric_type: 'sex', biometric_value: { value: 'male' } }] }, ADMIN],
  ['create a clinic under a chosen id', 'clinics.create', { name: 'Chosen Id Clinic', owner_id: IDS.owner, clinic_id: uuid(7) }, ADMIN],
  ['clinic assessments', 'assessments.list', { clinic_id: IDS.clinic }, MEMBERS],
  ['every assessment', 'assessments.list', { global: true }, ADMIN],
  ['create a clinic assessment', 'assessments.create', { title: 'Follow up', objective: 'Again', ownership: { clinic_id: IDS.clinic } }, OWNERS],
  ['create a global assessment', 'assessments.create', { title: 'Follow up', objective: 'Again', ownership: { global: true } }, ADMIN],
  ['a clinic assessment', 'assessments.get', { assessment_id: IDS.assessment }, MEMBERS],
  ['a global assessment', 'assessments.get', { assessment_id: IDS.globalAssessment }, EVERYONE],
  ['every biometric', 'biometrics.get', { query_type: 'all' }, ADMIN],
  ['record a biometric', 'biometrics.create', [biometric], MEMBERS],
  ['one scan', 'scans.query', { type: 'exact', scan_id: IDS.scan }, MEMBERS],
  ['scans of a session', 'scans.query', { type: 'session', session_id: IDS.session }, MEMBERS],
  ['scans of a patient', 'scans.query', { type: 'patient', patient_id: IDS.patient, clinic_id: IDS.clinic }, MEMBERS],
  ['scans of a clinic', 'scans.query', { type: 'clinic', clinic_id: IDS.clinic }, MEMBERS],
  ['every scan', 'scans.query', { type: 'all' }, ADMIN],
  ['upload a scan', 'scans.upload', { data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic, session_id: IDS.session, scan_id: uuid(3) }, MEMBERS],
  ['upload for another user', 'scans.upload', { data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic, user_id: IDS.outsider }, ADMIN],
  ['sessions of a patient', 'scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }, MEMBERS],
  ['every session', 'scan_sessions.list_scan_sessions', { global: true }, ADMIN],
  ['start a session', 'scan_sessions.create_scan_session', { clinic_id: IDS.clinic, patient_id: IDS.patient, assessment_id: IDS.assessment, session_id: uuid(4) }, MEMBERS],
  ['one session', 'scan_sessions.get_scan_session', { session_id: IDS.session }, MEMBERS],
  ['read notes', 'scan_sessions.read_notes', { session_id: IDS.session }, MEMBERS],
  ['write notes', 'scan_sessions.set_notes', { session_id: IDS.session, notes: 'calm' }, MEMBERS],
  ['load the global profile', 'scan_sessions.load_session_profile', { method: { global: true } }, EVERYONE],
  ['save the global profile', 'scan_sessions.save_session_profile', { tabs: profileTabs() }, ADMIN],
  ['save a clinic profile', 'scan_sessions.save_session_profile', { tabs: profileTabs(), ownership: { clinic_id: IDS.clinic } }, MEMBERS],
  ['tags of a session', 'scan_tags.list_tags', { session_id: IDS.session }, MEMBERS],
  ['every tag', 'scan_tags.list_tags', { global: true }, ADMIN],
  ['tag a scan', 'scan_tags.tag_scan', { scan_id: IDS.scan, session_id: IDS.session, assessment_id: IDS.assessment, tag_name: 'Resting', scan_tag_ref_id: uuid(5), tag_time: 5 }, MEMBERS],
  ['clinic zones', 'zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: true }, MEMBERS],
  ['a clinic zones group', 'zones.get', IDS.zonesGroup, MEMBERS],
  ['a global zones group', 'zones.get', IDS.globalZonesGroup, EVERYONE],
  ['save a clinic zones group', 'zones.save', zonesGroup({ clinic_id: IDS.clinic }), OWNERS],
  ['save a new clinic zones group', 'zones.save', zonesGroup({ clinic_id: IDS.clinic }, uuid(8)), OWNERS],
  ['save a global zones group', 'zones.save', zonesGroup({ global: true }, IDS.globalZonesGroup), ADMIN],
  // A save names its group's owner; writing over a stored group also needs the right to write the stored owner's.
  ['save a global zones group as a clinic\'s', 'zones.save', zonesGroup({ clinic_id: IDS.clinic }, IDS.globalZonesGroup), ADMIN],
  ['save a clinic\'s zones group as another clinic\'s', 'zones.save', zonesGroup({ clinic_id: IDS.otherClinic }), ADMIN],
  ['biological age of a scan', 'inference.bioelectricAge', { scan_id: IDS.scan }, MEMBERS],
];

const CALLERS: Caller[] = ['administrator', 'owner', 'clinician', 'outsider', 'no token', 'expired', 'wrong audience'];

describe('access rules', () => {
  let api: TestApi;
  const tokens = new Map<Caller, string | undefined>();

  beforeAll(async () => {
    api = await startTestApi();
    const mint = (sub: string, extra = {}) => api.mint({ sub, scope: ALL_SCOPES, ...extra });
    tokens.set('administrator', await mint(SUBJECTS.administrator, { roles: ['Quorvane Admin'] }));
    tokens.set('owner', await mint(SUBJECTS.owner));
    tokens.set('clinician', await mint(SUBJECTS.clinician, { roles: 'Quorvane Clinician' }));
    tokens.set('outsider', await mint(SUBJECTS.outsider));
    tokens.set('no token', undefined);
    tokens.set('expired', await mint(SUBJECTS.administrator, { roles: 'Quorvane Admin', expiresIn: -60 }));
    tokens.set('wrong audience', await mint(SUBJECTS.administrator, { roles: 'Quorvane Admin', audience: 'https://elsewhere.example' }));
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
  });

  // Every procedure of the catalogue appears in the table at least once.
  it('covers all thirty procedures', async () => {
    const { procedurePaths } = await import('@quorvane/trpc-client');
    expect(new Set(TABLE.map(([, path]) => path))).toEqual(new Set(procedurePaths));
  });

  for (const [what, path, input, allowed] of TABLE) {
    describe(`${path}: ${what}`, () => {
      for (const caller of CALLERS) {
        const allow = allowed.split(' ').includes(caller);
        it(`${caller} is ${allow ? 'allowed' : 'refused'}`, async () => {
          const outcome = await rawCall(api.trpcUrl, path, input, tokens.get(caller));
          if (allow) {
            expect(outcome).toMatchObject({ ok: true });
          } else {
            const signedIn = ['administrator', 'owner', 'clinician', 'outsider'].includes(caller);
            expect(outcome).toMatchObject({ ok: false, code: signedIn ? 'FORBIDDEN' : 'UNAUTHORIZED' });
          }
        });
      }
    });
  }

  it.each([
    ['no token', 'A bearer access token is required'],
    ['expired', 'Access token has expired'],
    ['wrong audience', 'Access token was not issued for this API'],
  ] as const)('says why a %s call is refused', async (caller, message) => {
    const outcome = await rawCall(api.trpcUrl, 'admin.users.list', undefined, tokens.get(caller));
    expect(outcome).toMatchObject({ ok: false, code: 'UNAUTHORIZED', message, status: 401 });
  });

  it('refuses tokens of another issuer or signed with an unpublished key', async () => {
    for (const token of [
      await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', issuer: 'http://localhost:1/' }),
      await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', foreignKey: true }),
    ]) {
      const outcome = await rawCall(api.trpcUrl, 'admin.users.list', undefined, token);
      expect(outcome).toMatchObject({ ok: false, code: 'UNAUTHORIZED' });
    }
  });

  it('takes the acting user from the token, not from the request', async () => {
    // A clinic's owner names itself as the owner of a clinic it creates: still not an administrator.
    for (const caller of ['owner', 'outsider'] as const) {
      const outcome = await rawCall(api.trpcUrl, 'clinics.create', { name: 'Takeover', owner_id: IDS.owner }, tokens.get(caller));
      expect(outcome).toMatchObject({ ok: false, code: 'FORBIDDEN', message: 'Only a Quorvane administrator may do this' });
    }
  });

  it('refuses a call without the scopes its procedure needs', async () => {
    const token = await api.mint({ sub: SUBJECTS.clinician, scope: 'openid profile email' });
    const outcome = await rawCall(api.trpcUrl, 'scan_sessions.get_scan_session', { session_id: IDS.session }, token);
    expect(outcome).toMatchObject({
      ok: false,
      code: 'FORBIDDEN',
      message: 'Access token lacks the scope(s): read:scan',
    });
    const admin = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: 'openid' });
    expect(await rawCall(api.trpcUrl, 'clinics.list', { type: 'all' }, admin)).toMatchObject({
      message: 'Access token lacks the scope(s): list:clinics',
    });
    expect(await rawCall(api.trpcUrl, 'clinics.list', { type: 'exact', clinic_id: IDS.clinic }, admin)).toMatchObject({
      ok: true,
    });
  });

  it('refuses a signed-in subject that no user record is linked to', async () => {
    const token = await api.mint({ sub: 'auth0|stranger', scope: ALL_SCOPES });
    expect(await rawCall(api.trpcUrl, 'users.get_associated_quorvane_users', undefined, token)).toEqual({
      ok: true,
      data: [],
    });
    expect(
      await rawCall(api.trpcUrl, 'scans.upload', { data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic }, token),
    ).toMatchObject({ ok: false, code: 'FORBIDDEN' });
  });
});
