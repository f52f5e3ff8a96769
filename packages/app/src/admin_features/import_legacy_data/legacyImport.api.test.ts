// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { closeSync, constants, openSync } from 'node:fs';
import { mkdtemp, rm, unlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { authScopes, Quorvane_tRPC_Client, type QuorvaneProcedureProxy } from '@quorvane/trpc-client';
import { convert } from './convertLegacyFiles';
import { loadAllFilePathsToUpload } from './gatherLegacyFiles';
import { totalOf, uploadLegacyData, uploadOutcomeToast } from './uploadLegacyData';
import {
  generateLegacyExport,
  hostileLegacyExport,
  HOSTILE_IDS,
  legacyId,
  type LegacyExportTree,
} from './testing/legacyExportFixtures';
import { nodeLegacyFiles, writeLegacyExport } from './testing/nodeLegacyFiles';

let api: TestApi;
let root: string;
let admin: QuorvaneProcedureProxy;
let clinician: QuorvaneProcedureProxy;

async function clientFor(sub: string, roles?: string): Promise<QuorvaneProcedureProxy> {
  const token = await api.mint({ sub, scope: authScopes.join(' '), ...(roles && { roles }) });
  const url = new URL(api.trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  client.auth = { isAuthenticated: true, getAccessTokenSilently: async () => token, getAccessTokenWithPopup: async () => token };
  return client.client;
}

let exportNumber = 0;
async function exportOnDisk(tree: LegacyExportTree): Promise<string> {
  const dir = join(root, `export-${++exportNumber}`);
  await writeLegacyExport(dir, tree);
  return dir;
}

function collectToasts() {
  const toasts: { message: string; variant: string }[] = [];
  return { toasts, toast: (t: { message: string; variant: string }) => void toasts.push(t) };
}

async function gatherAndConvert(dirs: string[]) {
  const { toast } = collectToasts();
  const gathered = await loadAllFilePathsToUpload(toast, { selected: dirs }, nodeLegacyFiles);
  return convert(gathered, nodeLegacyFiles);
}

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  api = await startTestApi();
  root = await mkdtemp(join(tmpdir(), 'quorvane-legacy-'));
  admin = await clientFor(SUBJECTS.administrator, 'Quorvane Admin');
  clinician = await clientFor(SUBJECTS.clinician);
});
afterAll(async () => {
  await api?.close();
  if (root) await rm(root, { recursive: true, force: true });
});
beforeEach(async () => {
  await api.reset();
  await api.seed(WORLD);
});

describe('importing a legacy export into the API server', () => {
  it('adds exactly the records of the export, and a second run adds nothing and says so', { timeout: 30_000 }, async () => {
    const dir = await exportOnDisk(generateLegacyExport({ practitioners: 2, patientsEach: 2, scansEach: 3 }));
    const conversion = await gatherAndConvert([dir]);
    expect(conversion.errors).toEqual([]);

    const first = await uploadLegacyData(conversion, admin);
    expect(first).toEqual({
      successful: { clinicians: 2, clinics: 2, patients: 4, scans: 12 },
      alreadyExists: { clinicians: 0, clinics: 0, patients: 0, scans: 0 },
      failed: { clinicians: 0, clinics: 0, patients: 0, scans: 0 },
      errors: [],
    });
    expect(uploadOutcomeToast(first)).toEqual({ message: 'Upload successful', variant: 'success' });

    const clinics = await admin.clinics.list.query({ type: 'all' }, { context: { requiredScopes: ['list:clinics'] } });
    const legacyClinic = clinics.find((clinic) => clinic.clinic_id === legacyId('practitioners', 1));
    expect(legacyClinic).toMatchObject({ name: 'Legacy Clinic 1', owner_id: legacyId('practitioners', 1), legacy: true });
    const patients = await admin.clinics.list_patients.query({ type: 'clinicPatients', clinic_id: legacyId('practitioners', 2) });
    expect(patients.map((patient) => patient.user_id).sort()).toEqual([legacyId('patients', 3), legacyId('patients', 4)]);
    expect(patients[0]).toMatchObject({ legacy: true, fullName: expect.stringContaining('Legacy') });
    const scans = await admin.scans.query.query({ type: 'clinic', clinic_id: legacyId('practitioners', 1) });
    expect(scans).toHaveLength(6);
    const scan = scans.find((s) => s.scan_id === legacyId('scans', 1))!;
    expect(scan).toMatchObject({ legacy: true, patient_id: legacyId('patients', 1), user_id: legacyId('practitioners', 1) });
    expect(scan.measurement_time).toBe(Date.UTC(2021, 4, 6, 7, 8, 9));
    expect(scan.data.matrix[6][6][4].sample_value).toBe(1664);

    const second = await uploadLegacyData(await gatherAndConvert([dir]), admin);
    expect(second.alreadyExists).toEqual({ clinicians: 2, clinics: 2, patients: 4, scans: 12 });
    expect(totalOf(second.successful) + totalOf(second.failed)).toBe(0);
    expect(uploadOutcomeToast(second)).toEqual({ message: 'Nothing new to upload: all 20 records already exist', variant: 'success' });
    expect(await admin.scans.query.query({ type: 'clinic', clinic_id: legacyId('practitioners', 1) })).toHaveLength(6);
  });

  it('imports the good records of a hostile export and lists each bad one', { timeout: 30_000 }, async () => {
    const { tree, expected } = hostileLegacyExport();
    const conversion = await gatherAndConvert([await exportOnDisk(tree)]);
    expect(conversion.errors.map(({ type, id }) => ({ type, id }))).toEqual(expected);
    expect([...conversion.clinicians.keys()]).toEqual([HOSTILE_IDS.goodPractitioner]);
    expect(conversion.clinics.get(HOSTILE_IDS.goodPractitioner)).toEqual({
      name: 'Unknown Clinic Name',
      practiceType: 'Wellness',
      owner_id: HOSTILE_IDS.goodPractitioner,
    });
    expect([...conversion.patients.keys()]).toEqual([
      HOSTILE_IDS.goodPatient,
      HOSTILE_IDS.goodPatientWithBadDob,
      HOSTILE_IDS.patientOfUnknownPractitioner,
    ]);
    expect([...conversion.scans.keys()]).toEqual([HOSTILE_IDS.goodScan]);
    expect(conversion.numZeroValueSamples).toEqual(new Map([[0, 1], [10, 1]]));
    expect(conversion.numZeroValuesBySampleSequenceNumber).toEqual(new Map([0, 1, 2, 3, 4].map((k) => [k, 2])));
    expect(conversion.uniquePatientsWithoutZeroValues).toEqual(new Set([HOSTILE_IDS.goodPatient]));

    const result = await uploadLegacyData(conversion, admin);
    expect(result.successful).toEqual({ clinicians: 1, clinics: 1, patients: 2, scans: 1 });
    expect(result.failed).toEqual({ clinicians: 0, clinics: 0, patients: 1, scans: 0 });
    expect(result.errors).toEqual([{ id: HOSTILE_IDS.patientOfUnknownPractitioner, type: 'UNKNOWN_ERROR', details: `Clinic ${legacyId('practitioners', 50, 7)} not found` }]);
    expect(uploadOutcomeToast(result)).toEqual({
      message: 'Upload finished with failures: 5 added, 0 already present, 1 failed',
      variant: 'failure',
    });
    const patients = await admin.clinics.list_patients.query({ type: 'clinicPatients', clinic_id: HOSTILE_IDS.goodPractitioner });
    expect(patients.map((patient) => patient.user_id).sort()).toEqual([HOSTILE_IDS.goodPatient, HOSTILE_IDS.goodPatientWithBadDob]);
  });

  it('records a gathered file that is gone by the time of conversion as missing', async () => {
    const dir = await exportOnDisk(generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1 }));
    const { toast } = collectToasts();
    const gathered = await loadAllFilePathsToUpload(toast, { selected: [dir] }, nodeLegacyFiles);
    await unlink(join(dir, 'scans', `${legacyId('scans', 1)}.json`));
    const conversion = await convert(gathered, nodeLegacyFiles);
    expect(conversion.errors).toEqual([
      {
        id: legacyId('scans', 1),
        path: join(dir, 'scans', `${legacyId('scans', 1)}.json`),
        type: 'JSON_FILE_MISSING',
        details: `Failed to find scan data for scan ID ${legacyId('scans', 1)}: Error: Scan ID ${legacyId('scans', 1)} has no associated file at path ${join(dir, 'scans', `${legacyId('scans', 1)}.json`)}`,
      },
    ]);
  });

  it('judges dates of birth as the calendar dates they are, in any local zone', async () => {
    const zone = process.env.TZ;
    // West of Greenwich, midnight UTC of 1 January is still the previous year.
    process.env.TZ = 'America/New_York';
    try {
      const nextYear = new Date().getUTCFullYear() + 1;
      const tree = generateLegacyExport({ practitioners: 1, patientsEach: 2, scansEach: 0 });
      const [oldest, unborn] = Object.keys(tree.patients);
      tree.patients[oldest] = tree.patients[oldest]!.replace('"DOB": "1970-06-15"', '"DOB": "1885-01-01"');
      tree.patients[unborn] = tree.patients[unborn]!.replace('"DOB": "1970-06-15"', `"DOB": "${nextYear}-01-01"`);
      // The export needs a scan file; this one's failure is not what the test looks at.
      const dir = await exportOnDisk({ ...tree, scans: { [`${legacyId('scans', 1)}.json`]: '{}' } });
      const conversion = await gatherAndConvert([dir]);
      expect([...conversion.patients.keys()]).toEqual([legacyId('patients', 1)]);
      expect(conversion.errors.filter((error) => error.id?.startsWith('2')).map((error) => error.type)).toEqual(['PATIENT_DOB_IN_FUTURE']);
    } finally {
      process.env.TZ = zone;
    }
  });

  it('refuses at conversion, with the reason, each record the server would refuse, so none fails at upload', { timeout: 30_000 }, async () => {
    const tree = generateLegacyExport({ practitioners: 3, patientsEach: 2, scansEach: 1 });
    const file = (kind: 'practitioners' | 'patients' | 'scans', n: number) => `${legacyId(kind, n)}.json`;
    const edit = (kind: 'practitioners' | 'patients' | 'scans', n: number, change: (record: Record<string, unknown>) => void) => {
      const record = JSON.parse(tree[kind][file(kind, n)]!) as Record<string, unknown>;
      change(record);
      tree[kind][file(kind, n)] = JSON.stringify(record);
    };
    // Only the third practitioner keeps patients, so every refusal below is a record's own.
    for (const n of [1, 2, 3, 4]) {
      delete tree.patients[file('patients', n)];
      delete tree.scans[file('scans', n)];
    }
    edit('practitioners', 1, (r) => void (r.BusinessName = 'AB'));
    edit('practitioners', 2, (r) => void (r.LastUpdate = '1969-07-20T20:17:00Z'));
    // Without biometrics nothing in the patient reader looks at its dates.
    edit('patients', 5, (r) => {
      r.LastUpdate = '1969-12-31T23:59:59Z';
      for (const field of ['Sex', 'Height', 'Weight', 'DOB']) delete r[field];
    });
    edit('scans', 6, (r) => Object.assign(r, { Date: '1965-01-01T00:00:00Z', LastUpdate: '1966-01-01T00:00:00Z' }));
    const dir = await exportOnDisk(tree);
    const conversion = await gatherAndConvert([dir]);

    const at = (kind: 'practitioners' | 'patients' | 'scans', n: number) => join(dir, kind, file(kind, n));
    const p1 = legacyId('practitioners', 1);
    // Each file parses: the refusal is labelled by what the server's rules refuse.
    expect(conversion.errors.map(({ type, id }) => ({ type, id }))).toEqual([
      { type: 'INVALID_PRACTITIONER_DATA', id: p1 },
      { type: 'INVALID_PRACTITIONER_DATA', id: legacyId('practitioners', 2) },
      { type: 'INVALID_PATIENT_DATA', id: legacyId('patients', 5) },
      { type: 'SCAN_HAS_INVALID_PATIENT', id: legacyId('scans', 5) },
      { type: 'INVALID_SCAN_DATA', id: legacyId('scans', 6) },
    ]);
    expect(conversion.errors[0]).toEqual({
      id: p1,
      path: at('practitioners', 1),
      type: 'INVALID_PRACTITIONER_DATA',
      details: `The clinic of practitioner ID ${p1} would be refused by the server: name: Clinic name must be at least 3 characters long`,
    });
    expect(conversion.errors[1].details).toMatch(/would be refused by the server: legacy_user\.createdAt: /);
    expect(conversion.errors[2].details).toMatch(/would be refused by the server: legacy_user\.createdAt: /);
    expect(conversion.errors[4].details).toMatch(/^Scan ID \S+ would be refused by the server: measurement_time: /);
    expect([...conversion.clinicians.keys()]).toEqual([legacyId('practitioners', 3)]);

    const result = await uploadLegacyData(conversion, admin);
    expect(result.failed).toEqual({ clinicians: 0, clinics: 0, patients: 0, scans: 0 });
    expect(result.successful).toEqual({ clinicians: 1, clinics: 1, patients: 1, scans: 0 });
  });

  it.each([
    ['a clinic name of two letters', { BusinessName: 'AB' }],
    ['a clinic name of spaces', { BusinessName: '     ' }],
    ['a clinic name of 150 characters', { BusinessName: 'C'.repeat(150) }],
    ['a first name of 150 characters', { FirstName: 'F'.repeat(150) }],
  ])(
    'reports the patients and scans of a practitioner refused for %s at conversion, and sends none of them',
    { timeout: 30_000 },
    async (_what, change) => {
      const tree = generateLegacyExport({ practitioners: 2, patientsEach: 2, scansEach: 2, set: 7 });
      const refused = legacyId('practitioners', 1, 7);
      const file = `${refused}.json`;
      tree.practitioners[file] = JSON.stringify({ ...(JSON.parse(tree.practitioners[file]!) as object), ...change });
      const conversion = await gatherAndConvert([await exportOnDisk(tree)]);

      // The first practitioner's patients are 1 and 2, their scans 1 to 4.
      const patients = [1, 2].map((n) => legacyId('patients', n, 7));
      const scans = [1, 2, 3, 4].map((n) => legacyId('scans', n, 7));
      expect(conversion.errors.map(({ type, id }) => ({ type, id }))).toEqual([
        { type: 'INVALID_PRACTITIONER_DATA', id: refused },
        ...patients.map((id) => ({ type: 'PATIENT_HAS_INVALID_PRACTITIONER', id })),
        ...scans.map((id) => ({ type: 'SCAN_HAS_INVALID_PATIENT', id })),
      ]);
      expect(conversion.errors[0].details).toMatch(new RegExp(`^(The clinic of practitioner|Practitioner) ID ${refused} would be refused by the server: `));
      expect(conversion.errors[1].details).toBe(`Patient ID ${patients[0]} was not converted: its practitioner was refused (practitioner ID ${refused})`);
      expect([...conversion.patients.keys()]).toEqual([3, 4].map((n) => legacyId('patients', n, 7)));
      expect(conversion.scans.size).toBe(4);

      const result = await uploadLegacyData(conversion, admin);
      expect(result.failed).toEqual({ clinicians: 0, clinics: 0, patients: 0, scans: 0 });
      expect(result.successful).toEqual({ clinicians: 1, clinics: 1, patients: 2, scans: 4 });
    },
  );

  it('reads files that begin with a byte-order mark', async () => {
    const tree = generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1, set: 8 });
    for (const kind of ['practitioners', 'patients', 'scans'] as const) {
      for (const name of Object.keys(tree[kind])) tree[kind][name] = `\uFEFF${tree[kind][name]!}`;
    }
    const conversion = await gatherAndConvert([await exportOnDisk(tree)]);
    expect(conversion.errors).toEqual([]);
    expect([conversion.clinicians.size, conversion.patients.size, conversion.scans.size]).toEqual([1, 1, 1]);
  });

  it('names an oversized sample as the file wrote it', async () => {
    const tree = generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 2 });
    const [first, second] = Object.keys(tree.scans);
    tree.scans[first] = tree.scans[first]!.replace(/"Samples": \[\s*1000,\s*1001/, '"Samples": [1000, 1e400');
    tree.scans[second] = tree.scans[second]!.replace(/1664\s*\]/, '-2.5E+999]');
    const conversion = await gatherAndConvert([await exportOnDisk(tree)]);
    expect(conversion.errors.map(({ type, details }) => ({ type, details }))).toEqual([
      { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', details: 'Invalid scan data, sample [0, 0, 1] is not a number: 1e400' },
      { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', details: 'Invalid scan data, sample [6, 6, 4] is not a number: -2.5E+999' },
    ]);
  });

  it('reports an entry named like a record that is no file, without reading it', { timeout: 15_000 }, async () => {
    const tree = generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1 });
    const dir = await exportOnDisk(tree);
    const fifo = join(dir, 'scans', `${legacyId('scans', 2)}.json`);
    const folder = join(dir, 'patients', `${legacyId('patients', 2)}.json`);
    execFileSync('mkfifo', [fifo]);
    await writeLegacyExport(dir, { practitioners: {}, patients: { [`${legacyId('patients', 2)}.json`]: null }, scans: {} });
    try {
      const conversion = await gatherAndConvert([dir]);
      expect(conversion.errors).toEqual([
        {
          id: legacyId('patients', 2),
          path: folder,
          type: 'JSON_PARSE_ERROR',
          details: `Failed to parse JSON file for patient ID ${legacyId('patients', 2)} at path ${folder}: Error: ${folder} is not a file`,
        },
        {
          id: legacyId('scans', 2),
          path: fifo,
          type: 'JSON_PARSE_ERROR',
          details: `Failed to parse JSON file for scan ID ${legacyId('scans', 2)} at path ${fifo}: Error: ${fifo} is not a file`,
        },
      ]);
      expect(conversion.scans.size).toBe(1);
    } finally {
      // A read left waiting on the FIFO ends once a writer comes and goes.
      try {
        closeSync(openSync(fifo, constants.O_WRONLY | constants.O_NONBLOCK));
      } catch {
        // No reader is waiting.
      }
    }
  });

  it('is refused record by record for a user who is not an administrator', async () => {
    const dir = await exportOnDisk(generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1 }));
    const result = await uploadLegacyData(await gatherAndConvert([dir]), clinician);
    expect(result.failed).toEqual({ clinicians: 1, clinics: 1, patients: 1, scans: 1 });
    expect(totalOf(result.successful) + totalOf(result.alreadyExists)).toBe(0);
    expect(result.errors[0].details).toBe('Only a Quorvane administrator may do this');
  });
});

describe('gathering the chosen directories', () => {
  const good = () => generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1 });
  const p1 = legacyId('practitioners', 1);

  type Case = [string, () => Promise<string[]>, (dirs: string[]) => string];
  const cases: Case[] = [
    ['no directory', async () => [], () => 'No directories selected'],
    ['a fourth entry', async () => [await exportOnDisk({ ...good(), extra: { 'notes.txt': 'x' } })], ([d]) => `Expected 3 children in ${d}, found 4`],
    ['a wrong name', async () => {
      const dir = await exportOnDisk(good());
      await rm(join(dir, 'scans'), { recursive: true });
      await writeFile(join(dir, 'scan'), '');
      return [dir];
    }, ([d]) => `Expected children 'patients', 'practitioners', and 'scans' in ${d}`],
    ['a file in place of a directory', async () => {
      const dir = await exportOnDisk(good());
      await rm(join(dir, 'patients'), { recursive: true });
      await writeFile(join(dir, 'patients'), '');
      return [dir];
    }, ([d]) => `Failed to find one or more expected children directories in ${d}`],
    ['an empty kind', async () => [await exportOnDisk({ ...good(), patients: {} })], ([d]) => `No patients found in ${join(d, 'patients')}`],
    ['a file that is not JSON', async () => [await exportOnDisk({ ...good(), scans: { 'readme.txt': 'x' } })], () => 'Invalid scan file found: readme.txt'],
    ['an id that is no UUID', async () => [await exportOnDisk({ ...good(), practitioners: { 'dr-who.json': '{}' } })], () => 'Invalid practitioner ID found: dr-who'],
    ['one id in two directories', async () => [await exportOnDisk(good()), await exportOnDisk(good())], () => `Duplicate practitioner found: ${p1}.json`],
    ['two files of one id', async () => {
      const tree = good();
      tree.practitioners[`${p1}.backup.json`] = '{}';
      return [await exportOnDisk(tree)];
    }, () => expect.stringMatching(new RegExp(`^Duplicate practitioner found: ${p1}(\\.backup)?\\.json$`)) as unknown as string],
  ];

  it.each(cases)('stops on %s', async (_, make, message) => {
    const dirs = await make();
    const { toasts, toast } = collectToasts();
    await expect(loadAllFilePathsToUpload(toast, { selected: dirs }, nodeLegacyFiles)).rejects.toThrow();
    expect(toasts.at(-2)).toEqual({ message: message(dirs), variant: 'failure' });
    expect(toasts.at(-1)).toEqual({ message: 'Failed to load directories of legacy data to upload!', variant: 'failure' });
  });

  it('ignores Finder files at both levels and keeps the order chosen', async () => {
    const first = good();
    first.extra = { '.DS_Store': 'x' };
    first.scans['.DS_Store'] = 'x';
    const dirs = [await exportOnDisk(first), await exportOnDisk(generateLegacyExport({ practitioners: 1, patientsEach: 1, scansEach: 1, set: 1 }))];
    const { toasts, toast } = collectToasts();
    const gathered = await loadAllFilePathsToUpload(toast, { selected: dirs }, nodeLegacyFiles);
    expect([...gathered.practitioners.keys()]).toEqual([p1, legacyId('practitioners', 1, 1)]);
    expect(gathered.scans.get(legacyId('scans', 1))).toBe(join(dirs[0], 'scans', `${legacyId('scans', 1)}.json`));
    expect(toasts.map((t) => t.message)).toEqual([
      `Analyzing '${dirs[0]}'`,
      `Analyzing '${dirs[1]}'`,
      'List of files to upload prepared successfully',
    ]);
  });
});
