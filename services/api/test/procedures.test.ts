import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { uploadedScanSchema, zonesGroupDefinitionSchema } from '@quorvane/common';
import { dataMatrix, IDS, startApiServer, startTestApi, SUBJECTS, WORLD, zonesGroup, type TestApi } from '../src';
import { ALL_SCOPES, expectOk, rawCall } from './support';

const SERVER_NOW = 1_700_000_000_000;
const NEW_SCAN = '80000000-0000-4000-8000-000000000001';

describe('procedures', () => {
  let api: TestApi;
  let clinician: string;
  let owner: string;
  const call = (path: Parameters<typeof rawCall>[1], input: unknown, token = clinician) =>
    rawCall(api.trpcUrl, path, input, token);

  beforeAll(async () => {
    api = await startTestApi({ now: () => SERVER_NOW });
    clinician = await api.mint({ sub: SUBJECTS.clinician, scope: ALL_SCOPES });
    owner = await api.mint({ sub: SUBJECTS.owner, scope: ALL_SCOPES });
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
  });

  describe('scans.upload', () => {
    it('refuses a repeated scan id with a message saying it already exists', async () => {
      const upload = { data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic, session_id: IDS.session, scan_id: NEW_SCAN };
      expect(await call('scans.upload', upload)).toEqual({ ok: true, data: { scan_id: NEW_SCAN, uploaded_at: SERVER_NOW } });
      const again = await call('scans.upload', upload);
      expect(again).toMatchObject({ ok: false, code: 'CONFLICT' });
      expect(again.ok || again.message.toLowerCase()).toContain('already exists');
    });

    it('stamps the upload with its own clock and stores exactly the uploaded-scan fields', async () => {
      const clientAhead = SERVER_NOW + 3_600_000;
      const answer = expectOk(
        await call('scans.upload', {
          data: dataMatrix(),
          patient_id: IDS.patient,
          clinic_id: IDS.clinic,
          uploaded_at: clientAhead,
          scan_id: NEW_SCAN,
          device_serial: 'K-42',
        }),
      );
      expect(answer).toEqual({ scan_id: NEW_SCAN, uploaded_at: SERVER_NOW });
      const [stored] = expectOk(await call('scans.query', { type: 'exact', scan_id: NEW_SCAN })) as unknown[];
      expect(uploadedScanSchema.parse(stored)).toEqual(stored);
      expect(stored).toMatchObject({ uploaded_at: SERVER_NOW, measurement_time: SERVER_NOW, user_id: IDS.clinician });
      expect(stored).not.toHaveProperty('device_serial');
    });

    it('files a scan under the time it was taken: the one named, else its last sample, else the upload', async () => {
      const stamped = dataMatrix();
      stamped.matrix.forEach((row, front) =>
        row.forEach((pair, back) =>
          pair.forEach((sample, index) => Object.assign(sample, { timestamp_ms: 1_600_000_000_000 + (front * 7 + back) * 10 + index })),
        ),
      );
      const lastSample = 1_600_000_000_000 + 48 * 10 + 4;
      const cases = [
        { data: stamped, measurement_time: 1_650_000_000_000, expected: 1_650_000_000_000 },
        { data: stamped, expected: lastSample },
        { data: dataMatrix(), expected: SERVER_NOW },
      ];
      for (const [i, { expected, ...fields }] of cases.entries()) {
        const scan_id = `80000000-0000-4000-8000-00000000010${i}`;
        expectOk(await call('scans.upload', { ...fields, patient_id: IDS.patient, clinic_id: IDS.clinic, scan_id }));
        const [stored] = expectOk(await call('scans.query', { type: 'exact', scan_id })) as { measurement_time: number }[];
        expect(stored.measurement_time).toBe(expected);
      }
    });

    it('gives a new scan an id when none is sent', async () => {
      const answer = expectOk(await call('scans.upload', { data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic })) as {
        scan_id: string;
      };
      expect(answer.scan_id).toMatch(/^[0-9a-f-]{36}$/);
    });

    it('refuses a scan whose matrix does not match its settings, with the shared message', async () => {
      const data = dataMatrix();
      data.matrix.pop();
      const outcome = await call('scans.upload', { data, patient_id: IDS.patient, clinic_id: IDS.clinic });
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      expect(outcome.ok || outcome.message).toContain('Data matrix dimensions do not match measurement settings');
    });

    it('refuses a session of another patient', async () => {
      await api.seed({ patients: [{ user_id: IDS.outsider, clinic_id: IDS.clinic, addedAt: 1 }] });
      const outcome = await call('scans.upload', {
        data: dataMatrix(),
        patient_id: IDS.outsider,
        clinic_id: IDS.clinic,
        session_id: IDS.session,
      });
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST', message: `Scan session ${IDS.session} belongs to another patient or clinic` });
    });
  });

  it.each([
    ['scan_sessions.get_scan_session', { session_id: IDS.unknown }, `Scan session ${IDS.unknown} not found`],
    ['assessments.get', { assessment_id: IDS.unknown }, `Assessment ${IDS.unknown} not found`],
    ['scans.query', { type: 'exact', scan_id: IDS.unknown }, `Scan ${IDS.unknown} not found`],
    ['zones.get', IDS.unknown, `Zones group ${IDS.unknown} not found`],
    ['clinics.list', { type: 'exact', clinic_id: IDS.unknown }, `Clinic ${IDS.unknown} not found`],
    ['inference.bioelectricAge', { scan_id: IDS.unknown }, `Scan ${IDS.unknown} not found`],
    ['clinics.add_clinician', { clinic_id: IDS.clinic, clinician_id: IDS.unknown }, `User ${IDS.unknown} not found`],
  ] as const)('%s names the unknown id', async (path, input, message) => {
    expect(await call(path, input, owner)).toMatchObject({ ok: false, code: 'NOT_FOUND', message });
  });

  it.each([
    [1e300, 10, 'BAD_REQUEST'],
    [2 ** 31, 512, 'BAD_REQUEST'],
    [2 ** 31 - 1, 512, 'ok'],
  ])('pages from index %d of %d rows: %s', async (page_index, page_size, outcome) => {
    const answer = await call('scans.query', { type: 'session', session_id: IDS.session, pagination: { page_index, page_size } });
    if (outcome === 'ok') expect(answer).toEqual({ ok: true, data: [] });
    else expect(answer).toMatchObject({ ok: false, code: outcome });
  });

  it('validates inputs with the shared schemas and reports every issue', async () => {
    const outcome = await call('scan_tags.tag_scan', {
      scan_id: 'not-a-uuid',
      session_id: IDS.session,
      assessment_id: IDS.assessment,
      tag_name: 'a/b',
      scan_tag_ref_id: IDS.unknown,
      tag_time: 1,
    });
    expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
    const issues = JSON.parse(outcome.ok ? '[]' : outcome.message) as { message: string; path: string[] }[];
    expect(issues.map((issue) => [issue.path.join('.'), issue.message])).toEqual([
      ['scan_id', 'Invalid uuid'],
      ['tag_name', 'Tag name must only contain alphanumeric characters, spaces, underscores, and hyphens'],
    ]);
  });

  describe('zones.save', () => {
    it('accepts times from a client clock that runs ahead, and stamps the update itself', async () => {
      const ahead = SERVER_NOW + 60_000;
      const group = { ...zonesGroup({ clinic_id: IDS.clinic }, IDS.unknown), created_at: ahead, updated_at: ahead };
      expectOk(await call('zones.save', group, owner));
      const stored = expectOk(await call('zones.get', IDS.unknown)) as { created_at: number; updated_at: number };
      expect(stored).toMatchObject({ created_at: SERVER_NOW, updated_at: SERVER_NOW });
      expect(zonesGroupDefinitionSchema.safeParse(stored).success).toBe(true);
    });

    it('refuses an equation nested deeper than the bound with the message, and goes on serving', async () => {
      // Written as text: the test's own JSON.stringify would run out of stack on the deepest.
      const scalarText = JSON.stringify({ type: 'scalar', id: IDS.unknown, value: 2 });
      const nestedText = (depth: number) =>
        `${`{"operator":"+","id":"${IDS.unknown}","left":`.repeat(depth)}${scalarText}${`,"right":${scalarText}}`.repeat(depth)}`;
      const save = async (depth: number) => {
        const group = zonesGroup({ clinic_id: IDS.clinic }, NEW_SCAN);
        const body = JSON.stringify({ ...group, zone_definitions: [{ ...group.zone_definitions[0], zone_equation: '@' }] });
        const response = await fetch(`${api.trpcUrl}/zones.save`, {
          method: 'POST',
          headers: { 'content-type': 'application/json', authorization: `Bearer ${owner}` },
          body: body.replace('"@"', nestedText(depth)),
        });
        const envelope = (await response.json()) as { error?: { message: string; data: { code: string } } };
        return envelope.error ? { ok: false as const, code: envelope.error.data.code, message: envelope.error.message } : { ok: true as const };
      };
      for (const depth of [33, 800, 1_000, 20_000]) {
        const outcome = await save(depth);
        expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
        const issues = JSON.parse(outcome.ok ? '[]' : outcome.message) as { message: string }[];
        expect(issues.map((issue) => issue.message)).toEqual(['A zone equation may nest at most 32 blocks deep']);
      }
      expect(await save(32)).toEqual({ ok: true });
      const listed = expectOk(await call('zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: true })) as unknown[];
      expect(listed).toHaveLength(3);
    });

    it('keeps the first creation time when a group is saved again', async () => {
      expectOk(await call('zones.save', zonesGroup({ clinic_id: IDS.clinic }), owner));
      expect(expectOk(await call('zones.get', IDS.zonesGroup))).toMatchObject({ created_at: 1_000, updated_at: SERVER_NOW });
    });
  });

  describe('clinics', () => {
    it('registers a patient with the caller as the adding clinician and the registration facts as biometrics', async () => {
      const patient = expectOk(
        await call('clinics.add_patient', {
          firstName: 'Ann',
          middleName: 'Marie',
          lastName: 'Lee',
          email: 'ann@quorvane.test',
          dob: '1980-01-02',
          has_electrical_implants: false,
          has_allergies: ['pollen'],
          weight: '72.5kg',
          weight_units: 'kg',
          height: '170',
          height_units: 'cm',
          activity_level: 'very-active',
          sex: 'female',
          gender: 'female',
          clinic_id: IDS.clinic,
          clinician_id: IDS.owner,
        }),
      ) as { user_id: string };
      expect(patient).toEqual({ user_id: patient.user_id, clinic_id: IDS.clinic, addedAt: SERVER_NOW, fullName: 'Ann M. Lee', sex: 'female' });
      const admin = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: ALL_SCOPES });
      const biometrics = expectOk(await call('biometrics.get', { query_type: 'all' }, admin)) as {
        patient_id: string;
        clinician_id: string;
        biometric_type: string;
        biometric_value: unknown;
      }[];
      const own = biometrics.filter((record) => record.patient_id === patient.user_id);
      expect(own.map((record) => record.biometric_type)).toEqual(['weight', 'height', 'sex', 'gender', 'dob', 'activity_level', 'allergies']);
      expect(own.every((record) => record.clinician_id === IDS.clinician)).toBe(true);
      expect(own[0].biometric_value).toEqual({ units: 'kg', value: 72.5 });
    });

    it('moves ownership to a clinician, who leaves the clinician list, and the old owner leaves the clinic', async () => {
      expectOk(await call('admin.clinics.transfer_clinic_ownership', { clinic_id: IDS.clinic, clinician_id: IDS.clinician }, owner));
      const [clinic] = expectOk(await call('clinics.list', { type: 'exact', clinic_id: IDS.clinic })) as { owner_id: string; clinicians: string[] }[];
      expect(clinic).toMatchObject({ owner_id: IDS.clinician, clinicians: [], updatedAt: SERVER_NOW });
      expect(await call('clinics.list', { type: 'exact', clinic_id: IDS.clinic }, owner)).toMatchObject({ code: 'FORBIDDEN' });
    });

    it('refuses to make someone outside the clinic its owner', async () => {
      const outcome = await call('admin.clinics.transfer_clinic_ownership', { clinic_id: IDS.clinic, clinician_id: IDS.outsider }, owner);
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST', message: `User ${IDS.outsider} is not a clinician of clinic ${IDS.clinic}` });
    });

    it('answers an existing clinic id with success false and the code already_exists', async () => {
      const admin = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: ALL_SCOPES });
      const answer = await call('clinics.create', { name: 'Again', owner_id: IDS.owner, clinic_id: IDS.clinic, legacy: true }, admin);
      expect(answer).toEqual({ ok: true, data: { success: false, code: 'already_exists', clinic_id: IDS.clinic } });
    });

    it('lists the clinics a user owns or works in', async () => {
      const mine = expectOk(
        await call('clinics.list', { type: 'by_clinic_membership', clinician_id: IDS.owner, member_only: false }, owner),
      ) as { clinic_id: string }[];
      expect(mine.map((clinic) => clinic.clinic_id)).toEqual([IDS.clinic]);
      const asMember = await call('clinics.list', { type: 'by_clinic_membership', clinician_id: IDS.owner, member_only: true }, owner);
      expect(asMember).toEqual({ ok: true, data: [] });
    });
  });

  describe('scan tags', () => {
    const tag = {
      scan_id: IDS.scan,
      session_id: IDS.session,
      assessment_id: IDS.assessment,
      tag_name: 'Resting',
      scan_tag_ref_id: IDS.unknown,
      tag_time: 123,
    };

    it('stores a tag with the caller, the clinic and its own upload time, and takes the same tag twice', async () => {
      const first = expectOk(await call('scan_tags.tag_scan', tag));
      expect(first).toEqual({ ...tag, user_id: IDS.clinician, clinic_id: IDS.clinic, uploaded_at: SERVER_NOW });
      expect(await call('scan_tags.tag_scan', tag)).toEqual({ ok: true, data: first });
      expect(await call('scan_tags.tag_scan', { ...tag, tag_time: 124 })).toMatchObject({ ok: false, code: 'CONFLICT' });
      expect(expectOk(await call('scan_tags.list_tags', { session_id: IDS.session }))).toEqual([first]);
    });

    it.each([
      ['of another clinic', '20000000-0000-4000-8000-0000000000aa', { clinic_id: IDS.otherClinic }],
      ['that is global but not the session\'s', '20000000-0000-4000-8000-0000000000bb', { global: true as const }],
    ])('refuses an assessment %s without naming its tags', async (_, assessment_id, ownership) => {
      await api.seed({ assessments: [{ assessment_id, title: 'Private', objective: 'Theirs', tags: [{ name: 'Resting' }, { name: 'Secret' }], ownership }] });
      const outcome = await call('scan_tags.tag_scan', { ...tag, assessment_id, tag_name: 'Secret' });
      expect(outcome).toMatchObject({
        ok: false,
        code: 'BAD_REQUEST',
        message: `Assessment ${assessment_id} is not the assessment of session ${IDS.session}`,
      });
      expect(await call('scan_tags.tag_scan', { ...tag, assessment_id })).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      expect(expectOk(await call('scan_tags.list_tags', { session_id: IDS.session }))).toEqual([]);
    });

    it('refuses a tag its assessment does not offer', async () => {
      expect(await call('scan_tags.tag_scan', { ...tag, tag_name: 'Running' })).toMatchObject({
        ok: false,
        code: 'BAD_REQUEST',
        message: `Assessment ${IDS.assessment} has no tag named "Running"`,
      });
    });
  });

  it('imports legacy practitioners, their clinics and patients once each', async () => {
    const admin = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: ALL_SCOPES });
    const practitioner = 'a0000000-0000-4000-8000-000000000001';
    const patient = 'a0000000-0000-4000-8000-000000000002';
    const legacyUser = (uid: string, firstName: string) => ({ uid, firstName, lastName: 'Old', createdAt: 1, updatedAt: 2, legacy: true });
    const imports = (input: unknown) => call('admin.users.legacy_user_import', input, admin);

    expect(await imports({ legacy_user: legacyUser(practitioner, 'Pria') })).toEqual({ ok: true, data: { status: 'success' } });
    expect(expectOk(await call('clinics.create', { name: 'Old Practice', owner_id: practitioner, clinic_id: practitioner, legacy: true }, admin)))
      .toEqual({ success: true, code: 'created', clinic_id: practitioner });
    const sexBiometric = { patient_id: patient, addedAt: 1, measuredAt: 1, biometric_type: 'sex', biometric_value: { value: 'male' } };
    const patientImport = { legacy_user: legacyUser(patient, 'Paul'), biometrics: [sexBiometric], clinic_id: practitioner };
    expect(await imports({ ...patientImport, clinic_id: IDS.unknown })).toEqual({
      ok: true,
      data: { status: 'error', message: `Clinic ${IDS.unknown} not found` },
    });
    expect(await imports(patientImport)).toEqual({ ok: true, data: { status: 'success' } });
    expect(await imports(patientImport)).toEqual({ ok: true, data: { status: 'already_exists' } });

    expect(expectOk(await call('clinics.list_patients', { type: 'clinicPatients', clinic_id: practitioner }, admin))).toEqual([
      { user_id: patient, clinic_id: practitioner, addedAt: SERVER_NOW, fullName: 'Paul Old', legacy: true, sex: 'male' },
    ]);
  });

  it('keeps notes and the session profile per session and owner', async () => {
    expect(await call('scan_sessions.read_notes', { session_id: IDS.session })).toEqual({ ok: true, data: null });
    expectOk(await call('scan_sessions.set_notes', { session_id: IDS.session, notes: 'Patient calm' }));
    expect(await call('scan_sessions.read_notes', { session_id: IDS.session })).toEqual({ ok: true, data: 'Patient calm' });

    const profile = expectOk(await call('scan_sessions.load_session_profile', { method: { global: true } }));
    expect(profile).toMatchObject({ profile_name: 'Default Profile', ownership: { global: true } });
  });
});

describe('control surface', () => {
  it('takes no call a web page could make: text bodies and other origins are refused', async () => {
    const api = await startTestApi();
    try {
      await api.seed(WORLD);
      const attempts: Record<string, string>[] = [
        { 'content-type': 'text/plain' },
        {},
        { 'content-type': 'application/json', origin: 'http://localhost:5173' },
        { 'content-type': 'application/json', origin: 'https://evil.example' },
      ];
      for (const headers of attempts) {
        const response = await fetch(`${api.server.url}/__test/reset`, { method: 'POST', headers, body: '{}' });
        expect(response.status).toBeGreaterThanOrEqual(400);
      }
      expect(api.server.store.scan(IDS.scan)).toBeDefined();
      await api.reset();
      expect(api.server.store.scan(IDS.scan)).toBeUndefined();
    } finally {
      await api.close();
    }
  });

  it('does not exist outside test mode', async () => {
    const server = await startApiServer({
      host: '127.0.0.1',
      port: 0,
      databasePath: ':memory:',
      auth: { jwksUrl: 'http://127.0.0.1:9/keys', issuer: 'http://localhost:9/', audience: 'https://localhost' },
      testMode: false,
      allowedOrigins: [],
      seedDevelopmentFixtures: false,
    });
    try {
      const response = await fetch(`${server.url}/__test/reset`, { method: 'POST' });
      expect(response.status).toBe(404);
      expect(server.controls).toBeNull();
    } finally {
      await server.close();
    }
  });
});
