import http from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { biometricSchema, dataMatrixSchema, scanTagSchema, zoneDefinitionSchema } from '@quorvane/common';
import type { ProcedurePath } from '@quorvane/trpc-client';
import { dataMatrix, IDS, profileTabs, startTestApi, SUBJECTS, WORLD, zonesGroup, type TestApi } from '../src';
import { ALL_SCOPES, expectOk, newPatient, rawCall, type CallOutcome } from './support';

// Values a hostile client sends, field kind by field kind, through the real
// server: every one is refused with 400 (or, for a caller with no right to
// the call, 403 before the input is read), and the server goes on serving.

const uuid = (n: number) => `72000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const DAY = 24 * 60 * 60 * 1000;
const isoDay = (time: number) => new Date(time).toISOString().slice(0, 10);

const scan = (n: number, change: (data: ReturnType<typeof dataMatrix>) => void = () => undefined) => {
  const data = dataMatrix();
  change(data);
  return { data, patient_id: IDS.patient, clinic_id: IDS.clinic, session_id: IDS.session, scan_id: uuid(n) };
};
const biometric = (type: string, value: unknown) => [
  { patient_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 1, measuredAt: 1, biometric_type: type, biometric_value: value },
];
const legacyUser = (n: number, fields: Record<string, unknown>) => ({
  legacy_user: { uid: uuid(n), firstName: 'Old', lastName: 'Record', createdAt: 1, updatedAt: 2, legacy: true, ...fields },
  clinic_id: IDS.clinic,
});
const profile = (tabs: unknown, profile_name?: string) => ({ tabs, ownership: { global: true }, ...(profile_name !== undefined && { profile_name }) });
const tileWithOptions = (component_id: string, component_options: unknown) => {
  const [tab] = profileTabs();
  return [{ ...tab, layout: { ...tab.layout, tiles: [{ ...tab.layout.tiles[0], component_id, component_options }] } }];
};
const group = (n: number, change: Record<string, unknown> = {}, zone: Record<string, unknown> = {}) => {
  const base = zonesGroup({ clinic_id: IDS.clinic }, uuid(n));
  return { ...base, ...change, zone_definitions: [{ ...base.zone_definitions[0], ...zone }] };
};

/** A JSON text with `literal` written where the value holds "@" (1e400 has no JSON.stringify of its own). */
const withLiteral = (value: unknown, literal: string) => JSON.stringify(value).replace('"@"', literal);

/** A call whose input is given as JSON text, byte for byte. */
async function sendText(trpcUrl: string, path: ProcedurePath, kind: 'query' | 'mutation', text: string, token: string): Promise<CallOutcome> {
  const response = await fetch(kind === 'query' ? `${trpcUrl}/${path}?input=${encodeURIComponent(text)}` : `${trpcUrl}/${path}`, {
    method: kind === 'query' ? 'GET' : 'POST',
    headers: { 'content-type': 'application/json', authorization: `Bearer ${token}` },
    ...(kind === 'mutation' && { body: text }),
  });
  const envelope = (await response.json()) as { result?: { data: unknown }; error?: { message: string; data: { code: string } } };
  if (envelope.error) return { ok: false, code: envelope.error.data.code, message: envelope.error.message, status: response.status };
  return { ok: true, data: envelope.result?.data };
}

const messagesOf = (outcome: CallOutcome): string[] => {
  if (outcome.ok) return [];
  try {
    return (JSON.parse(outcome.message) as { message: string }[]).map((issue) => issue.message);
  } catch {
    return [outcome.message];
  }
};

describe('hostile values', () => {
  let api: TestApi;
  let admin: string;
  let owner: string;
  let outsider: string;
  let n = 0;
  const next = () => (n += 1);
  const call = (path: ProcedurePath, input: unknown, token = admin) => rawCall(api.trpcUrl, path, input, token);

  beforeAll(async () => {
    api = await startTestApi();
    admin = await api.mint({ sub: SUBJECTS.administrator, roles: ['Quorvane Admin'], scope: ALL_SCOPES });
    owner = await api.mint({ sub: SUBJECTS.owner, scope: ALL_SCOPES });
    outsider = await api.mint({ sub: SUBJECTS.outsider, scope: ALL_SCOPES });
  });
  afterAll(() => api.close());
  beforeEach(async () => {
    await api.reset();
    await api.seed(WORLD);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  describe('numbers: finite and within their stated range', () => {
    const future = Date.now() + 3 * DAY;
    const NUMBERS: [string, ProcedurePath, (n: number) => unknown, string][] = [
      ['a sample value of 1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[0][0][0], { sample_value: '@' })), '1e400'],
      ['a sample value of -1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[3][2][1], { sample_value: '@' })), '-1e400'],
      ['a sample value past a million', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[6][6][4], { sample_value: '@' })), '1000001'],
      ['a bus voltage of 1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d, { measurement_settings: { ...d.measurement_settings, input_bus_voltage: '@' } })), '1e400'],
      ['a scale factor of 1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d, { measurement_settings: { ...d.measurement_settings, voltage_measurement_scale_factor: '@' } })), '1e400'],
      ['a shunt resistor of -1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d, { measurement_settings: { ...d.measurement_settings, shunt_resistor: '@' } })), '-1e400'],
      ['a lead count of 1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d, { measurement_settings: { ...d.measurement_settings, num_front_leads: '@' } })), '1e400'],
      ['a delay of a day', 'scans.upload', (k) => scan(k, (d) => Object.assign(d, { measurement_settings: { ...d.measurement_settings, inter_sample_delay_ms: '@' } })), String(DAY)],
      ['a sample time of 1e400', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[0][0][0], { timestamp_ms: '@' })), '1e400'],
      ['sample times two days apart', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[0][0][0], { timestamp_ms: 1_000 }, { x: 0 }) && delete (d.matrix[0][0][0] as { x?: number }).x && Object.assign(d.matrix[6][6][4], { timestamp_ms: '@' })), String(1_000 + 2 * DAY)],
      ['a sample time three days ahead', 'scans.upload', (k) => scan(k, (d) => Object.assign(d.matrix[0][0][0], { timestamp_ms: '@' })), String(future)],
      ['a measurement time of 1e400', 'scans.upload', (k) => ({ ...scan(k), measurement_time: '@' }), '1e400'],
      ['a measurement time three days ahead', 'scans.upload', (k) => ({ ...scan(k), measurement_time: '@' }), String(future)],
      ['a measurement time past what a double holds exactly', 'scans.upload', (k) => ({ ...scan(k), measurement_time: '@' }), '1152921504606846976'],
      ['a heart rate of 1e400', 'biometrics.create', () => biometric('heart_rate', { bpm: '@' }), '1e400'],
      ['a heart rate of 301', 'biometrics.create', () => biometric('heart_rate', { bpm: '@' }), '301'],
      ['a weight of 1e400', 'biometrics.create', () => biometric('weight', { units: 'kg', value: '@' }), '1e400'],
      ['a weight of 1501', 'biometrics.create', () => biometric('weight', { units: 'lbs', value: '@' }), '1501'],
      ['a height of 301', 'biometrics.create', () => biometric('height', { units: 'cm', value: '@' }), '301'],
      ['a measuring time of 1e400', 'biometrics.create', () => [{ ...biometric('sex', { value: 'male' })[0], measuredAt: '@' }], '1e400'],
      ['a date of birth before 1885', 'biometrics.create', () => biometric('dob', { dob_iso_string: '@' }), '"1884-12-31"'],
      ['a date of birth three days ahead', 'biometrics.create', () => biometric('dob', { dob_iso_string: '@' }), JSON.stringify(isoDay(future))],
      ["a new patient's weight of 1e400", 'clinics.add_patient', () => ({ ...newPatient, weight: '@' }), '"1e400"'],
      ["a new patient's weight of 2000 kg", 'clinics.add_patient', () => ({ ...newPatient, weight: '@' }), '"2000"'],
      ["a new patient's height of 400 cm", 'clinics.add_patient', () => ({ ...newPatient, height: '@' }), '"400"'],
      ["a new patient's date of birth before 1885", 'clinics.add_patient', () => ({ ...newPatient, dob: '@' }), '"1884-06-01T00:00:00.000Z"'],
      ["a new patient's date of birth three days ahead", 'clinics.add_patient', () => ({ ...newPatient, dob: '@' }), JSON.stringify(new Date(future).toISOString())],
      ['a split of 1e400 percent', 'scan_sessions.save_session_profile', () => {
        const [tab] = profileTabs();
        const tiles = [tab.layout.tiles[0], { ...tab.layout.tiles[0], tile_id: uuid(9_001) }];
        return profile([{ ...tab, layout: { tiles, mosaic_layout: { direction: 'row', splitPercentage: '@', first: tiles[0].tile_id, second: uuid(9_001) } } }]);
      }, '1e400'],
      ['a zone scalar of 1e400', 'zones.save', (k) => group(k, {}, { zone_equation: { type: 'scalar', id: uuid(9_002), value: '@' } }), '1e400'],
    ];

    it.each(NUMBERS)('%s is refused with 400', async (_what, path, build, literal) => {
      const kind = path === 'scans.upload' || path.includes('save') || path.includes('create') || path.includes('add_') ? 'mutation' : 'query';
      const outcome = await sendText(api.trpcUrl, path, kind, withLiteral(build(next()), literal), admin);
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST', status: 400 });
    });

    it('a session keeps every scan it was told it stored', async () => {
      for (const [, path, build, literal] of NUMBERS.filter(([, path]) => path === 'scans.upload')) {
        await sendText(api.trpcUrl, path, 'mutation', withLiteral(build(next()), literal), admin);
      }
      const stored = expectOk(await call('scans.upload', scan(next()))) as { scan_id: string };
      const listed = expectOk(await call('scans.query', { type: 'session', session_id: IDS.session })) as { scan_id: string }[];
      expect(listed.map((row) => row.scan_id).sort()).toEqual([IDS.scan, stored.scan_id].sort());
    });

    it('the values at the edges are taken', async () => {
      expectOk(await call('biometrics.create', [...biometric('heart_rate', { bpm: 300 }), ...biometric('weight', { units: 'kg', value: 1500 }), ...biometric('height', { units: 'cm', value: 300 }), ...biometric('dob', { dob_iso_string: '1885-01-01' }), ...biometric('dob', { dob_iso_string: isoDay(Date.now()) })]));
      expectOk(await call('scans.upload', scan(next(), (d) => Object.assign(d.matrix[0][0][0], { sample_value: -1_000_000 }))));
    });
  });

  describe('names: one rule, a visible character and no control character', () => {
    const HOSTILE_NAMES: [string, string][] = [
      ['spaces', '   '],
      ['a tab and a line feed', ' \t\n '],
      ['zero-width spaces', '\u200b\u200b\u200b'],
      ['Hangul fillers', '\u3164\u3164\u3164'],
      ['braille blanks', '\u2800\u2800\u2800'],
      ['direction marks', '\u200e\u200f\u200e'],
      ['soft hyphens', '\u00ad\u00ad\u00ad'],
      ['NUL characters', '\u0000\u0000\u0000'],
      ['a name with a NUL', 'Ann\u0000'],
      ['a name with a line feed', 'An\nna'],
      ['a name with a line separator', 'An\u2028na'],
    ];
    const NAME_FIELDS: [string, ProcedurePath, (name: string, k: number) => unknown][] = [
      ["a patient's first name", 'clinics.add_patient', (name) => ({ ...newPatient, firstName: name })],
      ["a patient's middle name", 'clinics.add_patient', (name) => ({ ...newPatient, middleName: name })],
      ["a patient's last name", 'clinics.add_patient', (name) => ({ ...newPatient, lastName: name })],
      ["a clinic's name", 'clinics.create', (name) => ({ name, owner_id: IDS.owner })],
      ["a user's first name", 'admin.users.create_new_quorvane_user', (name, k) => ({ email: 'u@quorvane.test', firstName: name, lastName: 'Lee', auth0: `auth0|hostile-name-${k}` })],
      ["a user's last name", 'admin.users.create_new_quorvane_user', (name, k) => ({ email: 'u@quorvane.test', firstName: 'Ann', lastName: name, auth0: `auth0|hostile-name-${k}` })],
      ["a zones group's name", 'zones.save', (name, k) => group(k, { zones_group_name: name })],
      ["a zone's name", 'zones.save', (name, k) => group(k, {}, { zone_name: name })],
      ["an assessment's title", 'assessments.create', (name) => ({ title: name, objective: 'Look', ownership: { clinic_id: IDS.clinic } })],
      ['a tag name', 'assessments.create', (name) => ({ title: 'Tagged', objective: 'Look', ownership: { clinic_id: IDS.clinic }, tags: [{ name }] })],
      ["a legacy patient's first name", 'admin.users.legacy_user_import', (name, k) => legacyUser(k, { firstName: name })],
      ["a legacy patient's middle name", 'admin.users.legacy_user_import', (name, k) => legacyUser(k, { middleName: name })],
      ["a legacy patient's last name", 'admin.users.legacy_user_import', (name, k) => legacyUser(k, { lastName: name })],
    ];

    describe.each(NAME_FIELDS)('%s', (_field, path, build) => {
      it.each(HOSTILE_NAMES)('of %s is refused with 400', async (_what, name) => {
        expect(await call(path, build(name, next()))).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      });

      it('of plain letters is taken', async () => {
        expect(await call(path, build('Tidy name', next()))).toMatchObject({ ok: true });
      });
    });

    it.each<[ProcedurePath, unknown, string[]]>([
      ['clinics.create', { name: '\u200b\u200b\u200b', owner_id: IDS.owner }, ['Clinic name must not be blank']],
      ['clinics.add_patient', { ...newPatient, firstName: 'Ann\u0000' }, ['First name must not hold control characters']],
      ['clinics.add_patient', { ...newPatient, middleName: '\u3164' }, ['Middle name must not be blank']],
      ['assessments.create', { title: '     ', objective: 'Look', ownership: { clinic_id: IDS.clinic } }, ['Assessment title must not be blank']],
    ])('%s names the rule it refuses by', async (path, input, messages) => {
      expect(messagesOf(await call(path, input))).toEqual(messages);
    });

    it('takes a middle name by its first character as a reader sees it, not by half of one', async () => {
      const initials: [string, string][] = [['😀nn', 'Ann 😀. Lee'], ['e\u0301mile', 'Ann e\u0301. Lee'], ['👍🏽', 'Ann 👍🏽. Lee']];
      for (const [middleName, fullName] of initials) {
        expect(expectOk(await call('clinics.add_patient', { ...newPatient, middleName }))).toMatchObject({ fullName });
      }
    });
  });

  describe('texts: one limit per field, on the server as in the forms', () => {
    const email = (length: number) => `${'a'.repeat(length - '@quorvane.test'.length)}@quorvane.test`;
    const LIMITS: [string, number, ProcedurePath, (text: string, k: number) => unknown, (length: number) => string][] = [
      ['session notes', 1024, 'scan_sessions.set_notes', (notes) => ({ session_id: IDS.session, notes }), (length) => 'n'.repeat(length)],
      ['a profile name', 64, 'scan_sessions.save_session_profile', (name) => profile(profileTabs(), name), (length) => 'p'.repeat(length)],
      ["a graph tile's view mode", 64, 'scan_sessions.save_session_profile', (mode) => profile(tileWithOptions('ZONES_EQUATION_GRAPH', { graph_view_mode: mode })), (length) => 'v'.repeat(length)],
      ["a patient's e-mail address", 254, 'clinics.add_patient', (text) => ({ ...newPatient, email: text }), email],
      ["a new patient's clinician subject", 256, 'clinics.add_patient', (text) => ({ ...newPatient, clinician_id: text }), (length) => `auth0|${'c'.repeat(length - 6)}`],
      ["a new patient's weight as typed", 32, 'clinics.add_patient', (text) => ({ ...newPatient, weight: text }), (length) => `72${' '.repeat(length - 2)}`],
      ["a user's e-mail address", 254, 'admin.users.create_new_quorvane_user', (text, k) => ({ email: text, firstName: 'Ann', lastName: 'Lee', auth0: `auth0|hostile-mail-${k}` }), email],
      ["a user's identity subject", 256, 'admin.users.create_new_quorvane_user', (text) => ({ email: 'u@quorvane.test', firstName: 'Ann', lastName: 'Lee', auth0: text }), (length) => `auth0|${'s'.repeat(length - 6)}`],
      ["a legacy record's e-mail address", 254, 'admin.users.legacy_user_import', (text, k) => legacyUser(k, { email: text }), (length) => 'e'.repeat(length)],
      ["a legacy record's phone", 32, 'admin.users.legacy_user_import', (text, k) => legacyUser(k, { phone: text }), (length) => '5'.repeat(length)],
      ["a legacy record's second phone", 32, 'admin.users.legacy_user_import', (text, k) => legacyUser(k, { secondary_phone: text }), (length) => '5'.repeat(length)],
      ["a legacy record's occupation", 128, 'admin.users.legacy_user_import', (text, k) => legacyUser(k, { occupation: text }), (length) => 'o'.repeat(length)],
    ];

    it.each(LIMITS)('%s of %i characters is taken, one more refused, five million refused', async (_field, limit, path, build, text) => {
      expect(await call(path, build(text(limit), next()))).toMatchObject({ ok: true });
      expect(await call(path, build(text(limit + 1), next()))).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      expect(await call(path, build(text(1_000_000), next()))).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
    });
  });

  describe('text kept as written', () => {
    const BROKEN: [string, ProcedurePath, unknown][] = [
      ['notes', 'scan_sessions.set_notes', { session_id: IDS.session, notes: 'before \ud800 after' }],
      ['a profile name', 'scan_sessions.save_session_profile', profile(profileTabs(), 'Tabs \udc00')],
      ["a patient's first name", 'clinics.add_patient', { ...newPatient, firstName: 'Ann\ud83d' }],
      ["a legacy record's occupation", 'admin.users.legacy_user_import', legacyUser(9_100, { occupation: '\udfff' })],
      ['a key of a record', 'scans.upload', { ...scan(9_101), ['\ud800']: 1 }],
    ];

    it.each(BROKEN)('a lone surrogate in %s is refused with 400', async (_field, path, input) => {
      const outcome = await call(path, input);
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      expect(messagesOf(outcome)).toEqual(['Text must be valid Unicode (it holds a broken character)']);
    });

    /** A POST of the given byte chunks, each sent on its own. */
    function postChunks(chunks: Buffer[], path: ProcedurePath): Promise<{ status: number; body: string }> {
      const { hostname, port } = new URL(api.trpcUrl);
      return new Promise((resolve, reject) => {
        const request = http.request({ host: hostname, port, method: 'POST', path: `/trpc/${path}`, headers: { 'content-type': 'application/json', authorization: `Bearer ${admin}` } }, (response) => {
          let body = '';
          response.setEncoding('utf8');
          response.on('data', (chunk: string) => (body += chunk));
          response.on('end', () => resolve({ status: response.statusCode ?? 0, body }));
        });
        request.on('error', reject);
        void (async () => {
          for (const chunk of chunks) {
            request.write(chunk);
            await new Promise((wait) => setTimeout(wait, 20));
          }
          request.end();
        })();
      });
    }

    it('a body whose bytes are not UTF-8 is refused, not read with U+FFFD', async () => {
      const body = Buffer.concat([Buffer.from(`{"session_id":"${IDS.session}","notes":"`), Buffer.from([0xc3, 0x28, 0xff]), Buffer.from('"}')]);
      const answer = await postChunks([body], 'scan_sessions.set_notes');
      expect(answer.status).toBe(400);
      expect(answer.body).toContain('The request body is not valid UTF-8');
      expect(expectOk(await call('scan_sessions.read_notes', { session_id: IDS.session }))).toBeNull();
    });

    it('a character split between two pieces of a body is stored whole', async () => {
      const notes = 'Knee é, ✓ and 😀 twice: 😀';
      const body = Buffer.from(JSON.stringify({ session_id: IDS.session, notes }));
      const cut = body.indexOf(Buffer.from('😀')) + 2;
      const answer = await postChunks([body.subarray(0, cut), body.subarray(cut)], 'scan_sessions.set_notes');
      expect(answer.status).toBe(200);
      expect(expectOk(await call('scan_sessions.read_notes', { session_id: IDS.session }))).toBe(notes);
    });
  });

  describe('trees: bounded in depth and size before they are parsed', () => {
    const tileId = (k: number) => uuid(20_000 + k);
    const tile = (k: number) => ({ tile_id: tileId(k), component_id: 'SELECT_COMPONENT', component_options: {} });
    /** A chain of splits over `count` tiles, written as text: JSON.stringify would run out of stack on the deepest. */
    const chainText = (count: number) =>
      `${'{"direction":"row","splitPercentage":50,"first":'.repeat(count - 1)}"${tileId(0)}"${Array.from({ length: count - 1 }, (_, k) => `,"second":"${tileId(k + 1)}"}`).join('')}`;
    const saveLayout = (tiles: number, splits = tiles) => {
      const tab = { tab_name: 'Deep', tab_id: uuid(30_000), layout: { tiles: Array.from({ length: tiles }, (_, k) => tile(k)), mosaic_layout: '@' } };
      return sendText(api.trpcUrl, 'scan_sessions.save_session_profile', 'mutation', withLiteral(profile([tab]), chainText(splits)), admin);
    };

    it.each([
      [1_000, "A tab's layout may nest at most 31 splits deep"],
      [20_000, "A tab's layout may nest at most 31 splits deep"],
    ])('a layout %i splits deep is refused with the bound, and the server goes on serving', async (depth, message) => {
      const outcome = await saveLayout(1, depth);
      expect(outcome).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
      expect(messagesOf(outcome)).toEqual([message]);
      expect(await call('scan_sessions.load_session_profile', { method: { global: true } })).toMatchObject({ ok: true });
    });

    it('a tab of 32 tiles is taken and read back; 33 are refused', async () => {
      expect(await saveLayout(32)).toMatchObject({ ok: true });
      const loaded = expectOk(await call('scan_sessions.load_session_profile', { method: { global: true } })) as { tabs: { layout: { tiles: unknown[] } }[] };
      expect(loaded.tabs[0].layout.tiles).toHaveLength(32);
      const outcome = await saveLayout(33);
      expect(messagesOf(outcome)).toContain('A tab may hold at most 32 tiles');
    });

    it('a workspace of 33 tabs is refused', async () => {
      const tabs = Array.from({ length: 33 }, (_, k) => ({ ...profileTabs()[0], tab_id: uuid(31_000 + k) }));
      expect(messagesOf(await call('scan_sessions.save_session_profile', profile(tabs)))).toEqual(['A workspace may hold at most 32 tabs']);
    });
  });

  describe('lists: counted before their items are read', () => {
    const many = <T>(count: number, item: (k: number) => T) => Array.from({ length: count }, (_, k) => item(k));
    it.each<[string, ProcedurePath, unknown, string, { _parse: unknown }]>([
      ['65 biometrics at once', 'biometrics.create', many(65, () => biometric('heart_rate', { bpm: 60 })[0]), 'At most 64 biometrics may be stored at once', biometricSchema as never],
      ["65 of a legacy patient's biometrics", 'admin.users.legacy_user_import', { ...legacyUser(9_200, {}), biometrics: many(65, () => ({ ...biometric('sex', { value: 'male' })[0], patient_id: uuid(9_200) })) }, 'At most 64 biometrics may be stored at once', biometricSchema as never],
      ['100,000 tags', 'assessments.create', { title: 'Tagged', objective: 'Look', ownership: { clinic_id: IDS.clinic }, tags: many(100_000, (k) => ({ name: `Tag ${k}` })) }, 'Cannot have more than 32 tags within an assessment', scanTagSchema as never],
    ])('%s are refused with their bound, before any is read', async (_what, path, input, message, item) => {
      const parsed = vi.spyOn(item as { _parse: () => unknown }, '_parse');
      const outcome = await call(path, input);
      expect(messagesOf(outcome)).toEqual([message]);
      expect(parsed).not.toHaveBeenCalled();
    });

    it.each([
      ['missing organs', { missing_organs_list: many(22, () => 'liver') }],
      ['allergies', { allergies_list: many(21, () => 'latex') }],
    ])('a list of more %s than there are is refused', async (kind, value) => {
      expect(await call('biometrics.create', biometric(kind === 'allergies' ? 'allergies' : 'missing_organs', value))).toMatchObject({ ok: false, code: 'BAD_REQUEST' });
    });
  });

  describe('one request does not hold the others: who asks is checked before a large input is parsed', () => {
    /** A balanced equation of `2^levels - 1` blocks. */
    function equation(levels: number, ids = { next: 40_000 }): unknown {
      if (levels === 0) return { type: 'scalar', id: uuid(ids.next++), value: 1 };
      return { operator: '+', id: uuid(ids.next++), left: equation(levels - 1, ids), right: equation(levels - 1, ids) };
    }
    const bigGroup = (k: number) => group(k, {}, { zone_equation: equation(13) });

    it('a zones group of 8,191 blocks from a user who may not save it is refused with 403, unparsed', async () => {
      const parsed = vi.spyOn(zoneDefinitionSchema, '_parse');
      const outcome = await call('zones.save', bigGroup(next()), outsider);
      expect(outcome).toMatchObject({ ok: false, code: 'FORBIDDEN', status: 403 });
      expect(parsed).not.toHaveBeenCalled();
    });

    it('from its owner, it is refused for its size, before any zone is parsed', async () => {
      const parsed = vi.spyOn(zoneDefinitionSchema, '_parse');
      const outcome = await call('zones.save', bigGroup(next()), owner);
      expect(messagesOf(outcome)).toEqual(['A zone equation may hold at most 256 blocks']);
      expect(parsed).not.toHaveBeenCalled();
    });

    it('a group of many equations, each within its bounds, is refused for their sum, before any zone is parsed', async () => {
      const base = group(next());
      const ids = { next: 50_000 };
      const zones = Array.from({ length: 9 }, (_, k) => ({ ...base.zone_definitions[0], zone_id: uuid(60_000 + k), zone_equation: equation(7, ids) }));
      const parsed = vi.spyOn(zoneDefinitionSchema, '_parse');
      expect(messagesOf(await call('zones.save', { ...base, zone_definitions: zones }, owner))).toEqual(['A zones group may hold at most 1024 equation blocks in all']);
      expect(parsed).not.toHaveBeenCalled();
      const many = Array.from({ length: 65 }, (_, k) => ({ ...base.zone_definitions[0], zone_id: uuid(61_000 + k) }));
      expect(messagesOf(await call('zones.save', { ...base, zone_definitions: many }, owner))).toEqual(['A zones group may hold at most 64 zones']);
    });

    it('a scan from a user of another clinic is refused with 403 before its samples are read', async () => {
      const parsed = vi.spyOn(dataMatrixSchema, '_parse');
      expect(await call('scans.upload', scan(next()), outsider)).toMatchObject({ ok: false, code: 'FORBIDDEN' });
      expect(parsed).not.toHaveBeenCalled();
    });
  });
});
