// Generates legacy export directories the way the legacy desktop software
// laid them out: practitioners/, patients/ and scans/, one JSON file per
// record named by its id. Small and deterministic; the hostile export mixes
// good records with every kind of broken file the import must survive.

export type LegacyKind = 'practitioners' | 'patients' | 'scans';

/** File name to file content (text), per kind; null content makes a directory of that name. */
export type LegacyExportTree = Record<LegacyKind, Record<string, string | null>> & {
  /** Entries beside the three directories. */
  extra?: Record<string, string>;
};

const KIND_DIGIT: Record<LegacyKind, string> = { practitioners: '1', patients: '2', scans: '3' };

/** A deterministic id per kind and number, e.g. legacyId('patients', 3). */
export function legacyId(kind: LegacyKind, n: number, set = 0): string {
  return `${KIND_DIGIT[kind]}e9a${String(set).padStart(4, '0')}-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

export function practitionerRecord(n: number, set = 0, overrides: Record<string, unknown> = {}) {
  return {
    ID: legacyId('practitioners', n, set),
    FirstName: `Prac${n}`,
    MidName: '',
    LastName: 'Titioner',
    Email: `prac${n}@legacy.test`,
    PrimaryPhone: '555-0100',
    SecondaryPhone: '',
    LastUpdate: '2019-03-04T10:20:30Z',
    Occupation: 'Naturopath',
    BusinessName: `Legacy Clinic ${n}`,
    StreetAddress: '1 Old Road',
    City: 'Oldtown',
    StateProvince: 'ON',
    Country: 'Canada',
    PostalCode: 'K1A 0B1',
    TypeOfPractice: 'Wellness',
    ...overrides,
  };
}

export function patientRecord(n: number, practitioner: number, set = 0, overrides: Record<string, unknown> = {}) {
  return {
    ID: legacyId('patients', n, set),
    FirstName: `Pat${n}`,
    MidName: 'Q',
    LastName: 'Legacy',
    LastUpdate: '2020-01-02T03:04:05Z',
    Email: '',
    Phone: '555-0199',
    SecondaryPhone: '',
    Sex: n % 2 === 0 ? 'F' : 'M',
    Height: 170 + n,
    Weight: 150 + n,
    DOB: '1970-06-15',
    Occupation: '',
    StreetAddress: '2 New Street',
    City: 'Newtown',
    StateProvince: 'BC',
    Country: 'Canada',
    PostalCode: 'V5K 0A1',
    PractitionerId: legacyId('practitioners', practitioner, set),
    ...overrides,
  };
}

/** Sample values of a healthy scan: positive and distinct per place. */
export function legacySampleValue(front: number, back: number, sample: number): number {
  return 1000 + 100 * front + 10 * back + sample;
}

export function legacyColumns(sample: (front: number, back: number, sample: number) => unknown = legacySampleValue) {
  return Array.from({ length: 7 }, (_, front) =>
    Array.from({ length: 7 }, (_, back) => ({ Samples: Array.from({ length: 5 }, (_, k) => sample(front, back, k)) })),
  );
}

export function scanRecord(n: number, patient: number, set = 0, overrides: Record<string, unknown> = {}) {
  return {
    ID: legacyId('scans', n, set),
    Date: '2021-05-06T07:08:09Z',
    LastUpdate: '2021-05-06T08:00:00Z',
    PatientId: legacyId('patients', patient, set),
    Data: {
      Data: { Columns: legacyColumns() },
      Context: {
        MeasurementSettings: {
          FrontLeads: 7,
          BackLeads: 7,
          Voltage: 4.98,
          PairMeasurementDuration: 5,
          DeviceSamplingRate: 100,
          CommutationDelay: 22,
          ShuntResistor: 140,
        },
        DeviceSettings: { MeasurementScaleFactor: 0.001 },
      },
    },
    ...overrides,
  };
}

function fileOf(record: { ID: string }): [string, string] {
  return [`${record.ID}.json`, JSON.stringify(record, null, 2)];
}

/** N practitioners, each with `patientsEach` patients, each with `scansEach` scans. */
export function generateLegacyExport({
  practitioners,
  patientsEach,
  scansEach,
  set = 0,
}: {
  practitioners: number;
  patientsEach: number;
  scansEach: number;
  set?: number;
}): LegacyExportTree {
  const tree: LegacyExportTree = { practitioners: {}, patients: {}, scans: {} };
  let patientNumber = 0;
  let scanNumber = 0;
  for (let p = 1; p <= practitioners; p++) {
    const [name, content] = fileOf(practitionerRecord(p, set));
    tree.practitioners[name] = content;
    for (let i = 0; i < patientsEach; i++) {
      const patient = ++patientNumber;
      const [patientName, patientContent] = fileOf(patientRecord(patient, p, set));
      tree.patients[patientName] = patientContent;
      for (let s = 0; s < scansEach; s++) {
        const [scanName, scanContent] = fileOf(scanRecord(++scanNumber, patient, set));
        tree.scans[scanName] = scanContent;
      }
    }
  }
  return tree;
}

const HOSTILE_SET = 7;
const id = (kind: LegacyKind, n: number) => legacyId(kind, n, HOSTILE_SET);

/**
 * One good practitioner, patient and scan, and beside them one broken file
 * per fault; `expected` lists the error kind each broken file must give, in
 * the order the conversion meets them, with the id of the file.
 */
export function hostileLegacyExport(): { tree: LegacyExportTree; expected: { type: string; id: string }[] } {
  const tree: LegacyExportTree = { practitioners: {}, patients: {}, scans: {} };
  const put = (kind: LegacyKind, n: number, content: string) => {
    tree[kind][`${id(kind, n)}.json`] = content;
  };
  const json = (value: unknown) => JSON.stringify(value);

  put('practitioners', 1, json(practitionerRecord(1, HOSTILE_SET, { BusinessName: '', City: 'Ot' })));
  put('practitioners', 2, '{"ID": "unterminated');
  put('practitioners', 3, json({ ...practitionerRecord(3, HOSTILE_SET), ID: 42 }));
  tree.practitioners[`${id('practitioners', 4)}.json`] = null; // a directory named like a record

  put('patients', 1, json(patientRecord(1, 1, HOSTILE_SET, { City: 'Ot', Height: 0, Weight: -3 })));
  put('patients', 2, json(patientRecord(2, 1, HOSTILE_SET, { DOB: '2023-02-30' })));
  put('patients', 3, json(patientRecord(3, 1, HOSTILE_SET, { Sex: 'X' })));
  put('patients', 4, json(patientRecord(4, 1, HOSTILE_SET, { Sex: '' })));
  put('patients', 5, json(patientRecord(5, 1, HOSTILE_SET, { PractitionerId: '' })));
  put('patients', 6, json(patientRecord(6, 1, HOSTILE_SET, { DOB: '1880-01-01' })));
  put('patients', 7, json(patientRecord(7, 1, HOSTILE_SET, { DOB: `${new Date().getUTCFullYear() + 1}-01-01` })));
  put('patients', 8, json(patientRecord(8, 1, HOSTILE_SET)).replace('"Height":178', '"Height":1e999'));
  put('patients', 9, json(patientRecord(9, 1, HOSTILE_SET, { ID: id('patients', 9).toUpperCase() })));
  // Accepted, as nothing compares practitioners; the server then has no clinic to register it at.
  put('patients', 10, json(patientRecord(10, 50, HOSTILE_SET)));

  put('scans', 1, json(scanRecord(1, 1, HOSTILE_SET)));
  put('scans', 2, json(scanRecord(2, 3, HOSTILE_SET)));
  put('scans', 3, json(scanRecord(3, 99, HOSTILE_SET)));
  put('scans', 4, json(scanRecord(4, 1, HOSTILE_SET, { Data: { Data: { Columns: legacyColumns((f, b, k) => (f === 0 && b === 0 && k === 1 ? 'NaN' : 1)) }, Context: scanRecord(4, 1).Data.Context } })));
  put('scans', 5, json(scanRecord(5, 1, HOSTILE_SET, { Data: { Data: { Columns: legacyColumns((f, b, k) => (f === 2 && b === 3 && k === 4 ? -1 : 1)) }, Context: scanRecord(5, 1).Data.Context } })));
  put('scans', 6, json(scanRecord(6, 1, HOSTILE_SET, { Data: { Data: { Columns: legacyColumns((f, b) => (f === 0 && b < 2 ? 0 : 5)) }, Context: scanRecord(6, 1).Data.Context } })));
  put('scans', 7, json(scanRecord(7, 1, HOSTILE_SET, { Data: 'not an object' })));
  put('scans', 8, json(scanRecord(8, 1, HOSTILE_SET, { Date: '2999-01-01T00:00:00Z', LastUpdate: '2999-01-02T00:00:00Z' })));
  put('scans', 9, json(scanRecord(9, 1, HOSTILE_SET)).replace('"Voltage":4.98', '"Voltage":1e999'));
  put('scans', 10, '[]');

  const expected = [
    { type: 'JSON_PARSE_ERROR', id: id('practitioners', 2) },
    { type: 'JSON_PARSE_ERROR', id: id('practitioners', 3) },
    { type: 'JSON_PARSE_ERROR', id: id('practitioners', 4) },
    { type: 'JSON_PARSE_ERROR', id: id('patients', 3) },
    { type: 'INVALID_PATIENT_SEX', id: id('patients', 4) },
    { type: 'PATIENT_HAS_NO_PRACTITIONER_ID', id: id('patients', 5) },
    { type: 'PATIENT_UNREALISTICALLY_OLD', id: id('patients', 6) },
    { type: 'PATIENT_DOB_IN_FUTURE', id: id('patients', 7) },
    { type: 'INVALID_BIOMETRIC_DATA', id: id('patients', 8) },
    { type: 'JSON_PARSE_ERROR', id: id('patients', 9) },
    { type: 'SCAN_HAS_INVALID_PATIENT', id: id('scans', 2) },
    { type: 'PATIENT_ID_NOT_FOUND_FOR_SCAN', id: id('scans', 3) },
    { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', id: id('scans', 4) },
    { type: 'SCAN_MATRIX_NEGATIVE_SAMPLE_VALUE', id: id('scans', 5) },
    { type: 'SCAN_MATRIX_UNACCEPTABLE_NUM_ZERO_SAMPLE_VALUES', id: id('scans', 6) },
    { type: 'SCAN_INVALID_MATRIX_UNKNOWN', id: id('scans', 7) },
    { type: 'SCAN_MEASUREMENT_TIME_IN_FUTURE', id: id('scans', 8) },
    { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', id: id('scans', 9) },
    { type: 'JSON_PARSE_ERROR', id: id('scans', 10) },
  ];
  return { tree, expected };
}

export const HOSTILE_IDS = {
  goodPractitioner: id('practitioners', 1),
  goodPatient: id('patients', 1),
  goodPatientWithBadDob: id('patients', 2),
  patientOfUnknownPractitioner: id('patients', 10),
  goodScan: id('scans', 1),
};
