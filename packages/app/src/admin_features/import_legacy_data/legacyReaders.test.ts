// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseLegacyDate } from './legacyDates';
import { parseLegacyScanData, parsePatientData, parsePractitionerData } from './legacyReaders';
import { getLegacyUploadErrorTypeLabel, LegacyUploadError, LegacyUploadErrorTypes } from './legacyUploadErrors';
import { legacyColumns, legacyId, patientRecord, practitionerRecord, scanRecord } from './testing/legacyExportFixtures';

const NOW = Date.UTC(2026, 5, 1, 12);

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
});

function failureOf(read: () => unknown): { plain?: string; type?: string; details?: string } {
  try {
    read();
  } catch (failure) {
    if (failure instanceof LegacyUploadError) return { type: failure.type, details: failure.details };
    return { plain: (failure as Error).message };
  }
  throw new Error('expected the reader to fail');
}

describe('legacy dates', () => {
  it.each<[string, number | undefined]>([
    ['2020-01-02', Date.UTC(2020, 0, 2)],
    ['2020-01-02T03:04:05Z', Date.UTC(2020, 0, 2, 3, 4, 5)],
    ['2020-01-02T03:04:05.678+02:00', Date.UTC(2020, 0, 2, 1, 4, 5, 678)],
    ['2020-01-02T03:04:05-0130', Date.UTC(2020, 0, 2, 4, 34, 5)],
    ['2024-02-29', Date.UTC(2024, 1, 29)],
    ['2023-02-30', undefined],
    ['2023-02-29', undefined],
    ['2023-13-01', undefined],
    ['2023-01-01T24:00:00Z', undefined],
    ['01/02/2020', undefined],
    ['yesterday', undefined],
    ['', undefined],
  ])('%j', (text, expected) => {
    expect(parseLegacyDate(text)).toBe(expected);
  });

  it('reads a date-time without a zone as local time', () => {
    expect(parseLegacyDate('2020-07-01T10:00:00')).toBe(new Date(2020, 6, 1, 10).getTime());
  });
});

describe('practitioner reader', () => {
  it('gives the user record and the clinic, leaving out empty optional texts', () => {
    const id = legacyId('practitioners', 1);
    expect(parsePractitionerData(practitionerRecord(1))).toEqual({
      legacy_user: {
        uid: id,
        firstName: 'Prac1',
        lastName: 'Titioner',
        email: 'prac1@legacy.test',
        phone: '555-0100',
        occupation: 'Naturopath',
        createdAt: Date.UTC(2019, 2, 4, 10, 20, 30),
        updatedAt: NOW,
        legacy: true,
      },
      clinic_info: {
        name: 'Legacy Clinic 1',
        address: { streetAddress: '1 Old Road', city: 'Oldtown', stateProvince: 'ON', country: 'Canada', postalCode: 'K1A 0B1' },
        practiceType: 'Wellness',
        owner_id: id,
      },
    });
  });

  it.each<[string, Record<string, unknown>, string | undefined, boolean]>([
    ['no business name', { BusinessName: undefined }, 'Unknown Clinic Name', true],
    ['an empty business name', { BusinessName: '' }, 'Unknown Clinic Name', true],
    ['a one-letter state', { StateProvince: 'O' }, 'Legacy Clinic 1', false],
    ['a two-letter city the address schema refuses', { City: 'Ot' }, 'Legacy Clinic 1', false],
    ['a missing postal code', { PostalCode: undefined }, 'Legacy Clinic 1', false],
    ['a numeric street', { StreetAddress: 12 }, 'Legacy Clinic 1', false],
  ])('%s', (_, overrides, name, hasAddress) => {
    const { clinic_info } = parsePractitionerData(practitionerRecord(1, 0, overrides));
    expect(clinic_info.name).toBe(name);
    expect('address' in clinic_info).toBe(hasAddress);
  });

  it.each<[string, unknown, string]>([
    ['null', null, 'Invalid data type for legacy practitioner object'],
    ['a text', 'ID', 'Invalid data type for legacy practitioner object'],
    ['an array (no ID)', [], 'Invalid practitioner ID'],
    ['a numeric ID', { ID: 7 }, 'Invalid practitioner ID'],
  ])('fails plainly on %s', (_, data, message) => {
    expect(failureOf(() => parsePractitionerData(data))).toEqual({ plain: message });
  });

  it('falls back to the time of reading for a LastUpdate that is no date', () => {
    expect(parsePractitionerData(practitionerRecord(1, 0, { LastUpdate: '2023-02-30' })).legacy_user.createdAt).toBe(NOW);
  });
});

describe('patient reader', () => {
  const id = legacyId('patients', 2);
  const practitioner = legacyId('practitioners', 1);
  const common = { patient_id: id, clinic_id: practitioner, clinician_id: practitioner, addedAt: NOW, measuredAt: Date.UTC(2020, 0, 2, 3, 4, 5) };

  it('gives height, weight, date of birth and sex in that order', () => {
    const parsed = parsePatientData(patientRecord(2, 1));
    expect(parsed.biometrics).toEqual([
      { ...common, biometric_type: 'height', biometric_value: { value: 172, units: 'cm' } },
      { ...common, biometric_type: 'weight', biometric_value: { value: 152, units: 'lbs' } },
      { ...common, biometric_type: 'dob', biometric_value: { dob_iso_string: '1970-06-15T00:00:00.000Z' } },
      { ...common, biometric_type: 'sex', biometric_value: { value: 'female' } },
    ]);
    expect(parsed.practitioner_id).toBe(practitioner);
    expect(parsed.patient).toMatchObject({ uid: id, firstName: 'Pat2', middleName: 'Q', phone: '555-0199', legacy: true });
    expect(parsed.patient).not.toHaveProperty('email');
    expect(parsed.patient.address?.city).toBe('Newtown');
  });

  it.each<[string, Record<string, unknown>, string[]]>([
    ['height 0 and a negative weight', { Height: 0, Weight: -1 }, ['dob', 'sex']],
    ['a DOB that does not parse', { DOB: '2023-02-30' }, ['height', 'weight', 'sex']],
    ['a missing sex', { Sex: undefined }, ['height', 'weight', 'dob']],
    ['a height given as text', { Height: '170' }, ['weight', 'dob', 'sex']],
  ])('%s leaves those biometrics out', (_, overrides, types) => {
    expect(parsePatientData(patientRecord(2, 1, 0, overrides)).biometrics.map((b) => b.biometric_type)).toEqual(types);
  });

  it('measures every biometric at the time of reading when LastUpdate is no date', () => {
    const { patient, biometrics } = parsePatientData(patientRecord(2, 1, 0, { LastUpdate: 'last week' }));
    expect(patient.createdAt).toBe(NOW);
    expect(biometrics.every((b) => b.measuredAt === NOW)).toBe(true);
  });

  it.each<[string, unknown, ReturnType<typeof failureOf>]>([
    ['null', null, { plain: 'Invalid data type for legacy patient object' }],
    ['no ID', { FirstName: 'A' }, { plain: 'Invalid patient ID' }],
    ['sex X', patientRecord(2, 1, 0, { Sex: 'X' }), { plain: 'Invalid patient sex: X' }],
    ['an empty sex', patientRecord(2, 1, 0, { Sex: '' }), { type: 'INVALID_PATIENT_SEX', details: 'Invalid patient sex: ' }],
  ])('fails on %s', (_, data, failure) => {
    expect(failureOf(() => parsePatientData(data))).toEqual(failure);
  });

  it.each<[string, Record<string, unknown>]>([
    ['an id that is no UUID', { ID: 'patient-7' }],
    ['a practitioner id that is no UUID', { PractitionerId: 'dr-who' }],
    ['a LastUpdate before 1970', { LastUpdate: '1969-12-31' }],
    ['an endless height', { Height: Infinity }],
  ])('refuses the biometrics of %s', (_, overrides) => {
    const failure = failureOf(() => parsePatientData(patientRecord(2, 1, 0, overrides)));
    expect(failure.type).toBe('INVALID_BIOMETRIC_DATA');
    expect(failure.details).toMatch(/^Invalid biometric data: /);
  });

  it('accepts a bad id when there is no biometric to carry it', () => {
    const data = { ID: 'patient-7', PractitionerId: 'dr-who' };
    expect(parsePatientData(data)).toEqual({
      patient: { uid: 'patient-7', createdAt: NOW, updatedAt: NOW, legacy: true },
      biometrics: [],
      practitioner_id: 'dr-who',
    });
  });
});

describe('scan reader', () => {
  type Mutation = (scan: ReturnType<typeof scanRecord>) => void;
  const settings = (scan: ReturnType<typeof scanRecord>) => scan.Data.Context.MeasurementSettings as Record<string, unknown>;
  const withColumns = (columns: unknown): Mutation => (scan) => {
    (scan.Data.Data as { Columns: unknown }).Columns = columns;
  };

  it('gives the data matrix with the scan settings and no timestamps', () => {
    const parsed = parseLegacyScanData(scanRecord(1, 1));
    expect(parsed.scan_id).toBe(legacyId('scans', 1));
    expect(parsed.patient_id).toBe(legacyId('patients', 1));
    expect(parsed.createdAt).toBe(Date.UTC(2021, 4, 6, 7, 8, 9));
    expect(parsed.updatedAt).toBe(Date.UTC(2021, 4, 6, 8));
    expect(parsed.matrix.measurement_settings).toEqual({
      num_front_leads: 7,
      num_back_leads: 7,
      num_samples_per_pair: 5,
      commutation_delay_ms: 22,
      inter_sample_delay_ms: 100,
      input_bus_voltage: 4.98,
      voltage_measurement_scale_factor: 0.001,
      shunt_resistor: 140,
    });
    expect(parsed.matrix.matrix[2][3]).toEqual([1230, 1231, 1232, 1233, 1234].map((sample_value) => ({ sample_value })));
  });

  it('reads the first seven pairs of a longer column, and negative and zero samples', () => {
    const columns = legacyColumns((f, b, k) => (k === 0 ? -1 : k === 1 ? 0 : f + b));
    columns[0].push({ Samples: ['ignored'] } as never, { Samples: [] } as never);
    const parsed = parseLegacyScanData({ ...scanRecord(1, 1), Data: { ...scanRecord(1, 1).Data, Data: { Columns: columns } } });
    expect(parsed.matrix.matrix[0]).toHaveLength(7);
    expect(parsed.matrix.matrix[6][6].map((s) => s.sample_value)).toEqual([-1, 0, 12, 12, 12]);
  });

  it.each<[string, Mutation, ReturnType<typeof failureOf>]>([
    ['no ID', (s) => void delete (s as Partial<typeof s>).ID, { plain: 'Invalid scan ID' }],
    ['no PatientId', (s) => void delete (s as Partial<typeof s>).PatientId, { plain: 'Invalid patient ID' }],
    ['Data a text', (s) => void ((s as Record<string, unknown>).Data = 'x'), { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, Data or Context fields are not objects' }],
    ['no Context', (s) => void delete (s.Data as Partial<typeof s.Data>).Context, { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, Data or Context fields are not objects' }],
    ['no MeasurementSettings', (s) => void delete (s.Data.Context as Partial<typeof s.Data.Context>).MeasurementSettings, { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing MeasurementSettings field' }],
    ['FrontLeads as text', (s) => void (settings(s).FrontLeads = '7'), { type: 'SCAN_INCORRECT_NUM_LEADS', details: 'Invalid scan data, missing front leads # in settings' }],
    ['no BackLeads', (s) => void delete settings(s).BackLeads, { type: 'SCAN_INCORRECT_NUM_LEADS', details: 'Invalid scan data, missing back leads # in settings' }],
    ['FrontLeads 8', (s) => void (settings(s).FrontLeads = 8), { type: 'SCAN_INCORRECT_NUM_LEADS', details: 'Invalid scan data, only 7 front and back leads are supported' }],
    ['Voltage as text', (s) => void (settings(s).Voltage = '4.98'), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing Voltage field or it is not a number' }],
    ['an endless Voltage', (s) => void (settings(s).Voltage = Infinity), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing Voltage field or it is not a number' }],
    ['6 samples per pair', (s) => void (settings(s).PairMeasurementDuration = 6), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, only 5 samples per pair are supported. Received 6' }],
    ['no sampling rate', (s) => void delete settings(s).DeviceSamplingRate, { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing DeviceSamplingRate field or it is not a number' }],
    ['a sampling rate of 50', (s) => void (settings(s).DeviceSamplingRate = 50), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, only 100ms inter-sample delay is supported' }],
    ['a commutation delay of 20', (s) => void (settings(s).CommutationDelay = 20), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, only 22ms commutation delay is supported' }],
    ['no shunt resistor', (s) => void delete settings(s).ShuntResistor, { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing ShuntResistor field or it is not a number' }],
    ['no DeviceSettings', (s) => void delete (s.Data.Context as Partial<typeof s.Data.Context>).DeviceSettings, { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing DeviceSettings field' }],
    ['no scale factor', (s) => void (s.Data.Context.DeviceSettings = {} as never), { type: 'SCAN_MEASUREMENT_SETTINGS_INVALID', details: 'Invalid scan data, missing MeasurementScaleFactor field or it is not a number' }],
    ['Columns an object', withColumns({}), { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, missing Columns field or it is not an array' }],
    ['8 columns', withColumns([...legacyColumns(), []]), { type: 'SCAN_MATRIX_SIZE_MISMATCH', details: 'Invalid scan data, number of columns does not match the number of front leads' }],
    ['a column that is no array', withColumns(legacyColumns().map((c, i) => (i === 3 ? {} : c))), { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, column is not an array' }],
    ['a column of 6 pairs', withColumns(legacyColumns().map((c, i) => (i === 1 ? c.slice(0, 6) : c))), { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, electrode_pair is not an object' }],
    ['a pair without Samples', withColumns(legacyColumns().map((c) => c.map(() => ({})))), { type: 'SCAN_INVALID_MATRIX_UNKNOWN', details: 'Invalid scan data, missing Samples field' }],
    ['the text 2 as a sample', withColumns(legacyColumns((f, b, k) => (k === 1 ? '2' : 1))), { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', details: 'Invalid scan data, sample [0, 0, 1] is not a number: 2' }],
    ['a null sample', withColumns(legacyColumns((f, b, k) => (f === 4 && b === 5 && k === 0 ? null : 1))), { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', details: 'Invalid scan data, sample [4, 5, 0] is not a number: null' }],
    ['an endless sample', withColumns(legacyColumns((f, b, k) => (f === 6 && b === 6 && k === 4 ? Infinity : 1))), { type: 'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE', details: 'Invalid scan data, sample [6, 6, 4] is not a number: null' }],
    ['a pair of 4 samples', withColumns(legacyColumns().map((c, i) => c.map((p, j) => (i === 1 && j === 2 ? { Samples: [1, 2, 3, 4] } : p)))), { type: 'SCAN_MATRIX_SIZE_MISMATCH', details: 'Invalid scan data, number of samples for pair [1, 2] does not match the number of samples per pair' }],
  ])('fails on %s', (_, mutate, failure) => {
    const scan = structuredClone(scanRecord(1, 1));
    mutate(scan);
    expect(failureOf(() => parseLegacyScanData(scan))).toEqual(failure);
  });

  it('falls back to the time of reading for dates that do not parse', () => {
    const parsed = parseLegacyScanData(scanRecord(1, 1, 0, { Date: '2021-02-30T00:00:00Z', LastUpdate: 5 }));
    expect([parsed.createdAt, parsed.updatedAt]).toEqual([NOW, NOW]);
  });
});

describe('import error labels', () => {
  it('labels every kind, in the documented order', () => {
    expect(LegacyUploadErrorTypes.map(getLegacyUploadErrorTypeLabel)).toEqual([
      'Practitioner ID Already Exists',
      'Patient ID Already Exists',
      'Scan ID Already Exists',
      'Failed to parse file as UTF-8 string',
      'JSON File Missing',
      'JSON Parse Error',
      'Invalid Patient Sex',
      'Patient Has No Practitioner ID',
      'Patient DOB In Future',
      'Patient Unrealistically Old',
      'Unknown Error',
      'Scan Measurement Settings Invalid',
      'Scan Matrix Size Mismatch',
      'Scan Matrix Negative Sample Value',
      'Scan Matrix Unacceptable # of Zero Sample Value (Exceeds 5)',
      'Scan Invalid Matrix Unknown Error',
      'Scan Incorrect Number of Leads',
      'Scan Matrix Non-Number Sample Value',
      'Scan Has Patient ID for Non-Existent Patient',
      'Scan Has Invalid Patient',
      'Invalid Biometric Data',
      'Scan Measurement Time In Future',
      'Invalid Practitioner Data',
      'Invalid Patient Data',
      'Invalid Scan Data',
      'Patient Has Invalid Practitioner',
    ]);
  });
});
