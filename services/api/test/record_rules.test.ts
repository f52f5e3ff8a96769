import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { procedureCatalogue, type ProcedurePath } from '@quorvane/trpc-client';
import { dataMatrix, IDS, profileTabs, startTestApi, SUBJECTS, WORLD, zonesGroup, type TestApi } from '../src';
import { ALL_SCOPES, expectOk, newPatient, rawCall, type CallOutcome } from './support';

// What the server takes, it must be able to answer: for every kind of record
// it stores, inputs at and past the edges of the rules are sent, and whenever
// one is taken, every answer that carries the record must still load, pass its
// own rules and hold the record.

const uuid = (n: number) => `71000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const long = (length: number, letter = 'n') => letter.repeat(length);

type Read = [ProcedurePath, unknown];

interface RecordKind {
  kind: string;
  store: ProcedurePath;
  /** Inputs at and past the edges; `n` makes ids unique per input. */
  inputs: [string, (n: number) => unknown][];
  /** The answers that carry the record; `id` is what the store call answered, or the input's own id. */
  reads: (id: string) => Read[];
  /** The id the reads must show. */
  idOf: (answer: unknown, input: unknown) => string;
}

const KINDS: RecordKind[] = [
  {
    kind: 'clinic',
    store: 'clinics.create',
    inputs: [
      ['a name of 100 characters', () => ({ name: long(100), owner_id: IDS.owner })],
      ['a name of 150 characters', () => ({ name: long(150), owner_id: IDS.owner })],
      ['a name of spaces', () => ({ name: '     ', owner_id: IDS.owner })],
      ['a name of 50 emoji', () => ({ name: '🏥'.repeat(50), owner_id: IDS.owner })],
      ['a legacy clinic with a long name', (n) => ({ name: long(150), owner_id: IDS.owner, clinic_id: uuid(n), legacy: true })],
    ],
    reads: (id) => [['clinics.list', { type: 'exact', clinic_id: id }], ['clinics.list', { type: 'all' }], ['clinics.list', { type: 'by_clinic_admin', clinic_admin_id: IDS.owner }]],
    idOf: (answer) => (answer as { clinic_id: string }).clinic_id,
  },
  {
    kind: 'patient',
    store: 'clinics.add_patient',
    inputs: [
      ['names of 96 characters', () => ({ ...newPatient, firstName: long(96), middleName: long(96, 'm'), lastName: long(96, 'l') })],
      ['names of 150 characters', () => ({ ...newPatient, firstName: long(150), lastName: long(150, 'l') })],
      ['a middle name of 150 characters', () => ({ ...newPatient, middleName: long(150, 'm') })],
      ['a first name of spaces', () => ({ ...newPatient, firstName: '   ' })],
      ['a last name of spaces', () => ({ ...newPatient, lastName: ' \t ' })],
      ['an empty first name', () => ({ ...newPatient, firstName: '' })],
      ['a weight past what a number holds', () => ({ ...newPatient, weight: '1e400' })],
      ['an address', () => ({ ...newPatient, address: { city: 'Lakeside', country: 'NZ', postalCode: '1010', streetAddress: '1 Main St', stateProvince: 'AK' } })],
    ],
    reads: (id) => [['clinics.list_patients', { type: 'clinicPatients', clinic_id: IDS.clinic }], ['clinics.list_patients', { type: 'all' }], ['admin.users.list', undefined], ['biometrics.get', { query_type: 'all' }]],
    idOf: (answer) => (answer as { user_id: string }).user_id,
  },
  {
    kind: 'legacy patient',
    store: 'admin.users.legacy_user_import',
    inputs: [
      ['names of 96 characters', (n) => ({ legacy_user: { uid: uuid(n), firstName: long(96), middleName: long(96), lastName: long(96), createdAt: 1, updatedAt: 2, legacy: true }, clinic_id: IDS.clinic })],
      ['names of 150 characters', (n) => ({ legacy_user: { uid: uuid(n), firstName: long(150), lastName: long(150), createdAt: 1, updatedAt: 2, legacy: true }, clinic_id: IDS.clinic })],
      ['a sex biometric', (n) => ({ legacy_user: { uid: uuid(n), createdAt: 1, updatedAt: 2, legacy: true }, clinic_id: IDS.clinic, biometrics: [{ patient_id: uuid(n), addedAt: 1, measuredAt: 1, biometric_type: 'sex', biometric_value: { value: 'male' } }] })],
    ],
    reads: () => [['clinics.list_patients', { type: 'clinicPatients', clinic_id: IDS.clinic }], ['clinics.list_patients', { type: 'all' }], ['admin.users.list', undefined]],
    idOf: (_answer, input) => (input as { legacy_user: { uid: string } }).legacy_user.uid,
  },
  {
    kind: 'user',
    store: 'admin.users.create_new_quorvane_user',
    inputs: [
      ['names of 96 characters', (n) => ({ email: 'u@quorvane.test', firstName: long(96), lastName: long(96), auth0: `auth0|rules-user-${n}` })],
      ['names of 150 characters', (n) => ({ email: 'u@quorvane.test', firstName: long(150), lastName: long(150), auth0: `auth0|rules-user-${n}` })],
      ['a first name of spaces', (n) => ({ email: 'u@quorvane.test', firstName: '  ', lastName: 'Lee', auth0: `auth0|rules-user-${n}` })],
      ['a last name of spaces', (n) => ({ email: 'u@quorvane.test', firstName: 'Ann', lastName: ' ', auth0: `auth0|rules-user-${n}` })],
    ],
    reads: () => [['admin.users.list', undefined]],
    idOf: (answer) => answer as string,
  },
  {
    kind: 'clinician of a clinic',
    store: 'clinics.add_clinician',
    inputs: [['the outsider', () => ({ clinic_id: IDS.clinic, clinician_id: IDS.outsider })]],
    reads: () => [['clinics.list', { type: 'exact', clinic_id: IDS.clinic }], ['clinics.list', { type: 'by_clinic_membership', clinician_id: IDS.outsider, member_only: true }]],
    idOf: () => IDS.outsider,
  },
  {
    kind: 'assessment',
    store: 'assessments.create',
    inputs: [
      ['a long title and description', () => ({ title: long(64, 'T'), objective: long(256, 'o'), description: long(1024, 'd'), ownership: { clinic_id: IDS.clinic } })],
      ['32 tags', () => ({ title: 'Tagged', objective: 'Many', ownership: { clinic_id: IDS.clinic }, tags: Array.from({ length: 32 }, (_, i) => ({ name: `Tag ${i}` })) })],
    ],
    reads: () => [['assessments.list', { clinic_id: IDS.clinic }], ['assessments.list', { global: true }]],
    idOf: (answer) => (answer as { assessment_id: string }).assessment_id,
  },
  {
    kind: 'biometric',
    store: 'biometrics.create',
    inputs: [
      ['the largest weight', () => [{ patient_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 1, measuredAt: 1, biometric_type: 'weight', biometric_value: { units: 'kg', value: Number.MAX_VALUE } }]],
      ['allergies', () => [{ patient_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 1, measuredAt: 1, biometric_type: 'allergies', biometric_value: { allergies_list: ['latex'] } }]],
    ],
    reads: () => [['biometrics.get', { query_type: 'all' }]],
    idOf: () => IDS.patient,
  },
  {
    kind: 'scan',
    store: 'scans.upload',
    inputs: [
      ['extreme readings', (n) => ({ data: dataMatrix(Number.MAX_VALUE / 2), patient_id: IDS.patient, clinic_id: IDS.clinic, session_id: IDS.session, scan_id: uuid(n) })],
      ['a legacy scan with its own times', (n) => ({ data: dataMatrix(), patient_id: IDS.patient, clinic_id: IDS.clinic, scan_id: uuid(n), measurement_time: 5, legacy: true })],
    ],
    reads: (id) => [['scans.query', { type: 'exact', scan_id: id }], ['scans.query', { type: 'patient', patient_id: IDS.patient, clinic_id: IDS.clinic }], ['scans.query', { type: 'all' }]],
    idOf: (answer) => (answer as { scan_id: string }).scan_id,
  },
  {
    kind: 'scan session',
    store: 'scan_sessions.create_scan_session',
    inputs: [['a new session', (n) => ({ clinic_id: IDS.clinic, patient_id: IDS.patient, assessment_id: IDS.assessment, session_id: uuid(n) })]],
    reads: (id) => [['scan_sessions.get_scan_session', { session_id: id }], ['scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }], ['scan_sessions.list_scan_sessions', { global: true }]],
    idOf: (answer) => (answer as { session_id: string }).session_id,
  },
  {
    kind: 'session notes',
    store: 'scan_sessions.set_notes',
    inputs: [
      ['a megabyte of notes', () => ({ session_id: IDS.session, notes: long(1 << 20, 'x') })],
      ['notes of control characters', () => ({ session_id: IDS.session, notes: '\u0000\u0007\ud800' })],
    ],
    reads: () => [['scan_sessions.read_notes', { session_id: IDS.session }]],
    idOf: () => '',
  },
  {
    kind: 'scan tag',
    store: 'scan_tags.tag_scan',
    inputs: [
      ['a tag name of 64 characters', (n) => ({ scan_id: IDS.scan, session_id: IDS.session, assessment_id: IDS.assessment, tag_name: long(64, 't'), scan_tag_ref_id: uuid(n), tag_time: 5 })],
      ['a tag name of spaces', (n) => ({ scan_id: IDS.scan, session_id: IDS.session, assessment_id: IDS.assessment, tag_name: '   ', scan_tag_ref_id: uuid(n), tag_time: 5 })],
    ],
    reads: () => [['scan_tags.list_tags', { session_id: IDS.session }], ['scan_tags.list_tags', { global: true }]],
    idOf: (_answer, input) => (input as { scan_tag_ref_id: string }).scan_tag_ref_id,
  },
  {
    kind: 'session profile',
    store: 'scan_sessions.save_session_profile',
    inputs: [['a long profile name', () => ({ tabs: profileTabs(), profile_name: long(10_000, 'p') })]],
    reads: () => [['scan_sessions.load_session_profile', { method: { global: true } }]],
    idOf: () => '',
  },
  {
    kind: 'zones group',
    store: 'zones.save',
    inputs: [
      ['a name of 128 characters', (n) => ({ ...zonesGroup({ clinic_id: IDS.clinic }, uuid(n)), zones_group_name: long(128, 'z') })],
      ['an equation 32 blocks deep', (n) => withEquation(uuid(n), 32)],
      ['an equation 33 blocks deep', (n) => withEquation(uuid(n), 33)],
      ['an equation 800 blocks deep', (n) => withEquation(uuid(n), 800)],
    ],
    reads: (id) => [['zones.get', id], ['zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: true }]],
    idOf: (_answer, input) => (input as { zones_group_id: string }).zones_group_id,
  },
];

function withEquation(id: string, depth: number) {
  const group = zonesGroup({ clinic_id: IDS.clinic }, id);
  let equation: unknown = { type: 'scalar', id: uuid(9_000), value: 1 };
  for (let level = 0; level < depth; level++) {
    equation = { operator: '+', id: uuid(9_001), left: equation, right: { type: 'scalar', id: uuid(9_002), value: 2 } };
  }
  return { ...group, zone_definitions: [{ ...group.zone_definitions[0], zone_equation: equation }] };
}

/** Every row of a list answer, or the one record of another. */
function recordsOf(answer: unknown): unknown[] {
  return Array.isArray(answer) ? answer : [answer];
}

describe('what the server takes, it can answer', () => {
  let api: TestApi;
  let admin: string;
  const call = (path: ProcedurePath, input: unknown): Promise<CallOutcome> => rawCall(api.trpcUrl, path, input, admin);

  beforeAll(async () => {
    api = await startTestApi();
    admin = await api.mint({ sub: SUBJECTS.administrator, roles: ['Quorvane Admin'], scope: ALL_SCOPES });
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
  });

  let n = 0;
  for (const { kind, store, inputs, reads, idOf } of KINDS) {
    describe(kind, () => {
      it.each(inputs)('%s: refused, or stored and answered whole', async (_what, input) => {
        n += 1;
        const sent = input(n);
        const stored = await call(store, sent);
        if (!stored.ok) {
          expect(stored.code).toBe('BAD_REQUEST');
          return;
        }
        const id = idOf(stored.data, sent);
        for (const [path, readInput] of reads(id)) {
          const answer = await call(path, readInput);
          expect(answer, `${path} ${JSON.stringify(readInput)}`).toMatchObject({ ok: true });
          const records = recordsOf(expectOk(answer));
          const rules = procedureCatalogue[path].output;
          expect(rules.safeParse(expectOk(answer)).success, `${path} answers only records that pass its rules`).toBe(true);
          if (id !== '') expect(JSON.stringify(records), `${path} holds the record`).toContain(id);
        }
      });
    });
  }

  it.each<[ProcedurePath, unknown, string]>([
    ['clinics.create', { name: '     ', owner_id: IDS.owner }, 'Clinic name must not be blank'],
    ['clinics.add_patient', { ...newPatient, firstName: '   ' }, 'First name must not be blank'],
    ['clinics.add_patient', { ...newPatient, lastName: '  ' }, 'Last name must not be blank'],
    ['admin.users.create_new_quorvane_user', { email: 'u@quorvane.test', firstName: 'Ann', lastName: ' ', auth0: 'auth0|rules-blank-01' }, 'Last name must not be blank'],
  ])('%s refuses a name of spaces alone', async (path, input, message) => {
    const outcome = await call(path, input);
    expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
    expect((JSON.parse(outcome.ok ? '[]' : outcome.message) as { message: string }[]).map((issue) => issue.message)).toEqual([message]);
  });

  it('covers every procedure that stores a record', () => {
    const mutations = Object.entries(procedureCatalogue)
      .filter(([, definition]) => definition.kind === 'mutation')
      .map(([path]) => path)
      .filter((path) => path !== 'admin.clinics.transfer_clinic_ownership');
    expect(new Set(KINDS.map((kind) => kind.store))).toEqual(new Set(mutations));
  });
});

describe('records stored before the rules', () => {
  let api: TestApi;
  let owner: string;
  const call = (path: ProcedurePath, input: unknown) => rawCall(api.trpcUrl, path, input, owner);

  beforeAll(async () => {
    api = await startTestApi();
    owner = await api.mint({ sub: SUBJECTS.owner, scope: ALL_SCOPES });
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('a patient whose name is past the rules is passed on for the screen to tell of, beside the others', async () => {
    api.server.store.insertClinicPatient({ user_id: uuid(1), clinic_id: IDS.clinic, addedAt: 30, fullName: `${long(150)} ${long(150, 'l')}` });
    api.server.store.insertClinicPatient({ user_id: uuid(2), clinic_id: IDS.clinic, addedAt: 40, fullName: 'Later Patient' });
    const listed = expectOk(await call('clinics.list_patients', { type: 'clinicPatients', clinic_id: IDS.clinic })) as { user_id: string }[];
    expect(listed.map((row) => row.user_id)).toEqual([IDS.patient, uuid(1), uuid(2)]);
  });

  // Each kind of record as it may have been stored before today's rules,
  // planted straight into the database, with every answer that carries it.
  const withSample = (value: unknown) => {
    const data = dataMatrix();
    (data.matrix[0][0][0] as { sample_value: unknown }).sample_value = value;
    return data;
  };
  const planted: {
    kind: string;
    id: string;
    plant: (store: TestApi['server']['store']) => void;
    lists: [ProcedurePath, unknown, string[]][];
    single?: [ProcedurePath, unknown];
  }[] = [
    {
      kind: 'a clinic named "AB"',
      id: uuid(4),
      plant: (store) => store.insertClinic({ clinic_id: uuid(4), name: 'AB', owner_id: IDS.owner, createdAt: 1, updatedAt: 1 }),
      lists: [
        ['clinics.list', { type: 'by_clinic_admin', clinic_admin_id: IDS.owner }, [IDS.clinic]],
        ['clinics.list', { type: 'by_clinic_membership', clinician_id: IDS.owner, member_only: false }, [IDS.clinic]],
        ['clinics.list', { type: 'exact', clinic_id: uuid(4) }, []],
      ],
    },
    {
      kind: 'an assessment titled "X"',
      id: uuid(5),
      plant: (store) => store.insertAssessment({ assessment_id: uuid(5), title: 'X', objective: 'Older rules', ownership: { clinic_id: IDS.clinic } }),
      lists: [['assessments.list', { clinic_id: IDS.clinic }, [IDS.assessment]]],
      single: ['assessments.get', { assessment_id: uuid(5) }],
    },
    {
      kind: 'a session from before 1970',
      id: uuid(6),
      plant: (store) => store.insertSession({ session_id: uuid(6), created_at: -86_400_000, user_id: IDS.clinician, patient_id: IDS.patient, clinic_id: IDS.clinic, assessment_id: IDS.assessment }),
      lists: [['scan_sessions.list_scan_sessions', { patient_id: IDS.patient, clinic_id: IDS.clinic }, [IDS.session]]],
      single: ['scan_sessions.get_scan_session', { session_id: uuid(6) }],
    },
    {
      kind: 'a scan with a null sample',
      id: uuid(7),
      plant: (store) => store.insertScan({ scan_id: uuid(7), data: withSample(null) as never, uploaded_at: 50, patient_id: IDS.patient, clinic_id: IDS.clinic, user_id: IDS.clinician, session_id: IDS.session }),
      lists: [
        ['scans.query', { type: 'session', session_id: IDS.session }, [IDS.scan]],
        ['scans.query', { type: 'session', session_id: IDS.session, pagination: { page_index: 0, page_size: 2 } }, [IDS.scan]],
        ['scans.query', { type: 'patient', patient_id: IDS.patient, clinic_id: IDS.clinic }, [IDS.scan]],
        ['scans.query', { type: 'exact', scan_id: uuid(7) }, []],
      ],
    },
    {
      kind: 'a zone named "Knee."',
      id: uuid(8),
      plant: (store) => {
        const group = zonesGroup({ clinic_id: IDS.clinic }, uuid(8));
        store.saveZonesGroup({ ...group, zone_definitions: [{ ...group.zone_definitions[0], zone_name: 'Knee.' }] } as never);
      },
      lists: [['zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: true }, [IDS.zonesGroup, IDS.globalZonesGroup]]],
      single: ['zones.get', uuid(8)],
    },
    {
      kind: 'a zones group 800 blocks deep',
      id: uuid(3),
      plant: (store) => store.saveZonesGroup(withEquation(uuid(3), 800) as never),
      lists: [['zones.list', { type: 'CLINIC', clinic_id: IDS.clinic, include_global: true }, [IDS.zonesGroup, IDS.globalZonesGroup]]],
      single: ['zones.get', uuid(3)],
    },
    {
      kind: 'a tag named "Rest!"',
      id: uuid(9),
      plant: (store) => store.insertTagRef({ scan_tag_ref_id: uuid(9), assessment_id: IDS.assessment, tag_name: 'Rest!', scan_id: IDS.scan, session_id: IDS.session, user_id: IDS.clinician, clinic_id: IDS.clinic, tag_time: 45, uploaded_at: 46 }),
      lists: [['scan_tags.list_tags', { session_id: IDS.session }, []]],
    },
  ];

  it.each(planted)('$kind is answered as stored, beside the records that pass, by every list and read that carries it', async ({ id, plant, lists, single }) => {
    plant(api.server.store);
    for (const [path, input, others] of lists) {
      const rows = expectOk(await call(path, input)) as Record<string, unknown>[];
      const ids = rows.map((row) => JSON.stringify(row));
      expect(ids.filter((row) => row.includes(id)), `${path} ${JSON.stringify(input)} passes the record on`).toHaveLength(1);
      for (const other of others) expect(ids.some((row) => row.includes(other)), `${path} keeps ${other}`).toBe(true);
      // The reader is told of the record it cannot show, rather than never seeing it.
      expect(procedureCatalogue[path].output.safeParse(rows).success).toBe(false);
    }
    if (single) {
      const [path, input] = single;
      const answer = await call(path, input);
      expect(answer, `${path} answers the record`).toMatchObject({ ok: true });
      expect(JSON.stringify(expectOk(answer))).toContain(id);
    }
  });

  it('a session read in pages keeps every scan after one that fails the rules', async () => {
    for (const n of [11, 12, 13]) {
      api.server.store.insertScan({ scan_id: uuid(n), data: (n === 11 ? withSample(null) : dataMatrix()) as never, uploaded_at: 50 + n, patient_id: IDS.patient, clinic_id: IDS.clinic, user_id: IDS.clinician, session_id: IDS.session });
    }
    const page = (page_index: number) => call('scans.query', { type: 'session', session_id: IDS.session, pagination: { page_index, page_size: 2 } });
    const first = expectOk(await page(0)) as { scan_id: string }[];
    const second = expectOk(await page(1)) as { scan_id: string }[];
    // A full first page tells the reader to ask for the next.
    expect([first.length, second.map((scan) => scan.scan_id)]).toEqual([2, [uuid(12), uuid(13)]]);
  });
});
