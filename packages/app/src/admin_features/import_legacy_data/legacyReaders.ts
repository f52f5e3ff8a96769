// Readers of the legacy software's files: each takes one parsed JSON file and
// gives the modern records, or fails with a plain Error or a LegacyUploadError.
// Pure apart from the clock (the time of reading); disk and ids are the import's.
import {
  addressSchema,
  biometricSchema,
  DataMatrix,
  EARLIEST_DATE_OF_BIRTH,
  isPlausibleDateOfBirth,
  type Address,
  type Biometric,
  type MeasurementSample,
  type SerializedDataMatrix,
} from '@quorvane/common';
import type { LegacyUserData } from '@quorvane/trpc-client';
import { z } from 'zod';
import { parseLegacyDate } from './legacyDates';
import { oversizedNumberLiteral } from './legacyJson';
import { LegacyUploadError } from './legacyUploadErrors';

export const UNKNOWN_CLINIC_NAME = 'Unknown Clinic Name';

export interface ClinicInfo {
  name: string;
  address?: Address;
  practiceType?: string;
  owner_id: string;
}

export interface ParsedPractitioner {
  legacy_user: LegacyUserData;
  clinic_info: ClinicInfo;
}

export interface ParsedPatient {
  patient: LegacyUserData;
  biometrics: Biometric[];
  practitioner_id?: string;
}

export interface ParsedLegacyScan {
  matrix: SerializedDataMatrix;
  createdAt: number;
  updatedAt: number;
  scan_id: string;
  patient_id: string;
}

type LegacyObject = Record<string, unknown>;

/** Objects and arrays pass (an array then lacks every field); null does not. */
function isObjectLike(value: unknown): value is LegacyObject {
  return typeof value === 'object' && value !== null;
}

function text(data: LegacyObject, field: string): string | undefined {
  const value = data[field];
  return typeof value === 'string' ? value : undefined;
}

function nonEmptyText(data: LegacyObject, field: string): string | undefined {
  const value = text(data, field);
  return value === undefined || value === '' ? undefined : value;
}

/**
 * JSON.parse reads 1e999 as Infinity, which JSON writes back as null: such a
 * value would corrupt the record, so it counts as no number at all.
 */
function finiteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function dateOr(data: LegacyObject, field: string, fallback: number): number {
  const value = text(data, field);
  return (value === undefined ? undefined : parseLegacyDate(value)) ?? fallback;
}

function defined<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

/**
 * All five fields must be texts of at least two characters, and the whole must
 * pass the address schema (a two-letter city does not): otherwise no address,
 * silently, rather than a record the server would refuse.
 */
function readAddress(data: LegacyObject): Address | undefined {
  const address = {
    streetAddress: text(data, 'StreetAddress'),
    city: text(data, 'City'),
    stateProvince: text(data, 'StateProvince'),
    country: text(data, 'Country'),
    postalCode: text(data, 'PostalCode'),
  };
  if (!Object.values(address).every((field) => field !== undefined && field.length >= 2)) return undefined;
  const parsed = addressSchema.safeParse(address);
  return parsed.success ? parsed.data : undefined;
}

export function parsePractitionerData(data: unknown): ParsedPractitioner {
  if (!isObjectLike(data)) throw new Error('Invalid data type for legacy practitioner object');
  const id = text(data, 'ID');
  if (id === undefined) throw new Error('Invalid practitioner ID');
  const now = Date.now();
  const legacy_user = defined<LegacyUserData>({
    uid: id,
    firstName: text(data, 'FirstName'),
    middleName: nonEmptyText(data, 'MidName'),
    lastName: text(data, 'LastName'),
    email: text(data, 'Email'),
    phone: text(data, 'PrimaryPhone'),
    secondary_phone: nonEmptyText(data, 'SecondaryPhone'),
    occupation: nonEmptyText(data, 'Occupation'),
    createdAt: dateOr(data, 'LastUpdate', now),
    updatedAt: now,
    legacy: true,
  });
  const clinic_info = defined<ClinicInfo>({
    // An empty business name is no name: the clinic would be refused for it.
    name: nonEmptyText(data, 'BusinessName') ?? UNKNOWN_CLINIC_NAME,
    address: readAddress(data),
    practiceType: text(data, 'TypeOfPractice'),
    owner_id: id,
  });
  return { legacy_user, clinic_info };
}

export function schemaErrorText(error: z.ZodError): string {
  return error.issues
    .map((issue) => (issue.path.length > 0 ? `${issue.path.join('.')}: ${issue.message}` : issue.message))
    .join('; ');
}

export function parsePatientData(data: unknown): ParsedPatient {
  if (!isObjectLike(data)) throw new Error('Invalid data type for legacy patient object');
  const id = text(data, 'ID');
  if (id === undefined) throw new Error('Invalid patient ID');
  const now = Date.now();
  const createdAt = dateOr(data, 'LastUpdate', now);
  const sex = text(data, 'Sex');
  if (sex !== undefined && sex !== '' && sex !== 'M' && sex !== 'F') {
    throw new Error(`Invalid patient sex: ${sex}`);
  }
  const height = data.Height;
  const weight = data.Weight;
  const dobText = nonEmptyText(data, 'DOB');
  const dob = dobText === undefined ? undefined : parseLegacyDate(dobText);
  const practitioner_id = nonEmptyText(data, 'PractitionerId');

  const patient = defined<LegacyUserData>({
    uid: id,
    firstName: text(data, 'FirstName'),
    middleName: nonEmptyText(data, 'MidName'),
    lastName: text(data, 'LastName'),
    email: nonEmptyText(data, 'Email'),
    phone: nonEmptyText(data, 'Phone'),
    secondary_phone: nonEmptyText(data, 'SecondaryPhone'),
    occupation: nonEmptyText(data, 'Occupation'),
    address: readAddress(data),
    createdAt,
    updatedAt: now,
    legacy: true,
  });

  const common = defined({
    patient_id: id,
    clinic_id: practitioner_id,
    clinician_id: practitioner_id,
    addedAt: now,
    measuredAt: createdAt,
  });
  const biometrics: unknown[] = [];
  // Infinity counts as a number greater than 0 here; the schema below refuses it.
  if (typeof height === 'number' && height > 0) {
    biometrics.push({ ...common, biometric_type: 'height', biometric_value: { value: height, units: 'cm' } });
  }
  if (typeof weight === 'number' && weight > 0) {
    biometrics.push({ ...common, biometric_type: 'weight', biometric_value: { value: weight, units: 'lbs' } });
  }
  if (dob !== undefined) {
    const dob_iso_string = new Date(dob).toISOString();
    // Named by its cause before the biometric schema, which holds dates of birth to the same range, refuses it.
    if (!isPlausibleDateOfBirth(dob_iso_string)) {
      if (dob_iso_string.slice(0, 10) < EARLIEST_DATE_OF_BIRTH) {
        throw new LegacyUploadError('PATIENT_UNREALISTICALLY_OLD', `Patient ID ${id} has an invalid date of birth -- over 130+ years old: ${dob_iso_string}`);
      }
      throw new LegacyUploadError('PATIENT_DOB_IN_FUTURE', `Patient ID ${id} has an invalid date of birth -- in the future`);
    }
    biometrics.push({ ...common, biometric_type: 'dob', biometric_value: { dob_iso_string } });
  }
  if (sex === '') throw new LegacyUploadError('INVALID_PATIENT_SEX', 'Invalid patient sex: ');
  if (sex !== undefined) {
    biometrics.push({ ...common, biometric_type: 'sex', biometric_value: { value: sex === 'M' ? 'male' : 'female' } });
  }
  const checked = z.array(biometricSchema).safeParse(biometrics);
  if (!checked.success) {
    throw new LegacyUploadError('INVALID_BIOMETRIC_DATA', `Invalid biometric data: ${schemaErrorText(checked.error)}`);
  }
  return { patient, biometrics: biometrics as Biometric[], ...(practitioner_id !== undefined && { practitioner_id }) };
}

const SUPPORTED_LEADS = 7;
const SUPPORTED_SAMPLES_PER_PAIR = 5;
const SUPPORTED_INTER_SAMPLE_DELAY_MS = 100;
const SUPPORTED_COMMUTATION_DELAY_MS = 22;

function settingsError(details: string): never {
  throw new LegacyUploadError('SCAN_MEASUREMENT_SETTINGS_INVALID', details);
}

function requiredNumber(settings: LegacyObject, field: string): number {
  const value = settings[field];
  if (!finiteNumber(value)) settingsError(`Invalid scan data, missing ${field} field or it is not a number`);
  return value;
}

/** A sample as the file wrote it: an oversized number by its literal, not as the null JSON writes for Infinity. */
function sampleText(samples: unknown[], k: number): string {
  const value = samples[k];
  if (typeof value === 'string') return value;
  return oversizedNumberLiteral(samples, k) ?? JSON.stringify(value) ?? String(value);
}

function readMatrix(columns: unknown[]): MeasurementSample[][][] {
  const matrix: MeasurementSample[][][] = [];
  for (let i = 0; i < SUPPORTED_LEADS; i++) {
    const column = columns[i];
    if (!Array.isArray(column)) {
      throw new LegacyUploadError('SCAN_INVALID_MATRIX_UNKNOWN', 'Invalid scan data, column is not an array');
    }
    const row: MeasurementSample[][] = [];
    for (let j = 0; j < SUPPORTED_LEADS; j++) {
      const pair: unknown = column[j];
      if (!isObjectLike(pair)) {
        throw new LegacyUploadError('SCAN_INVALID_MATRIX_UNKNOWN', 'Invalid scan data, electrode_pair is not an object');
      }
      const samples = pair.Samples;
      if (!Array.isArray(samples)) {
        throw new LegacyUploadError('SCAN_INVALID_MATRIX_UNKNOWN', 'Invalid scan data, missing Samples field');
      }
      samples.forEach((value: unknown, k) => {
        if (!finiteNumber(value)) {
          throw new LegacyUploadError(
            'SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE',
            `Invalid scan data, sample [${i}, ${j}, ${k}] is not a number: ${sampleText(samples, k)}`,
          );
        }
      });
      if (samples.length !== SUPPORTED_SAMPLES_PER_PAIR) {
        throw new LegacyUploadError(
          'SCAN_MATRIX_SIZE_MISMATCH',
          `Invalid scan data, number of samples for pair [${i}, ${j}] does not match the number of samples per pair`,
        );
      }
      row.push((samples as number[]).map((sample_value) => ({ sample_value })));
    }
    matrix.push(row);
  }
  return matrix;
}

export function parseLegacyScanData(data: unknown): ParsedLegacyScan {
  if (!isObjectLike(data)) throw new Error('Invalid data type for legacy scan object');
  const scan_id = text(data, 'ID');
  if (scan_id === undefined) throw new Error('Invalid scan ID');
  const now = Date.now();
  const createdAt = dateOr(data, 'Date', now);
  const updatedAt = dateOr(data, 'LastUpdate', now);
  const patient_id = text(data, 'PatientId');
  if (patient_id === undefined) throw new Error('Invalid patient ID');

  const outer = data.Data;
  const inner = isObjectLike(outer) ? outer.Data : undefined;
  const context = isObjectLike(outer) ? outer.Context : undefined;
  if (!isObjectLike(inner) || !isObjectLike(context)) {
    throw new LegacyUploadError('SCAN_INVALID_MATRIX_UNKNOWN', 'Invalid scan data, Data or Context fields are not objects');
  }
  const settings = context.MeasurementSettings;
  if (!isObjectLike(settings)) settingsError('Invalid scan data, missing MeasurementSettings field');
  const front = settings.FrontLeads;
  const back = settings.BackLeads;
  if (!finiteNumber(front)) {
    throw new LegacyUploadError('SCAN_INCORRECT_NUM_LEADS', 'Invalid scan data, missing front leads # in settings');
  }
  if (!finiteNumber(back)) {
    throw new LegacyUploadError('SCAN_INCORRECT_NUM_LEADS', 'Invalid scan data, missing back leads # in settings');
  }
  if (front !== SUPPORTED_LEADS || back !== SUPPORTED_LEADS) {
    throw new LegacyUploadError('SCAN_INCORRECT_NUM_LEADS', 'Invalid scan data, only 7 front and back leads are supported');
  }
  const voltage = requiredNumber(settings, 'Voltage');
  const samplesPerPair = requiredNumber(settings, 'PairMeasurementDuration');
  if (samplesPerPair !== SUPPORTED_SAMPLES_PER_PAIR) {
    settingsError(`Invalid scan data, only 5 samples per pair are supported. Received ${samplesPerPair}`);
  }
  const interSampleDelay = requiredNumber(settings, 'DeviceSamplingRate');
  if (interSampleDelay !== SUPPORTED_INTER_SAMPLE_DELAY_MS) {
    settingsError('Invalid scan data, only 100ms inter-sample delay is supported');
  }
  const commutationDelay = requiredNumber(settings, 'CommutationDelay');
  if (commutationDelay !== SUPPORTED_COMMUTATION_DELAY_MS) {
    settingsError('Invalid scan data, only 22ms commutation delay is supported');
  }
  const shuntResistor = requiredNumber(settings, 'ShuntResistor');
  const deviceSettings = context.DeviceSettings;
  if (!isObjectLike(deviceSettings)) settingsError('Invalid scan data, missing DeviceSettings field');
  const scaleFactor = requiredNumber(deviceSettings, 'MeasurementScaleFactor');

  const columns = inner.Columns;
  if (!Array.isArray(columns)) {
    throw new LegacyUploadError('SCAN_INVALID_MATRIX_UNKNOWN', 'Invalid scan data, missing Columns field or it is not an array');
  }
  if (columns.length !== SUPPORTED_LEADS) {
    throw new LegacyUploadError(
      'SCAN_MATRIX_SIZE_MISMATCH',
      'Invalid scan data, number of columns does not match the number of front leads',
    );
  }
  const matrix = new DataMatrix({
    matrix: readMatrix(columns),
    measurement_settings: {
      num_front_leads: SUPPORTED_LEADS,
      num_back_leads: SUPPORTED_LEADS,
      num_samples_per_pair: SUPPORTED_SAMPLES_PER_PAIR,
      commutation_delay_ms: SUPPORTED_COMMUTATION_DELAY_MS,
      inter_sample_delay_ms: SUPPORTED_INTER_SAMPLE_DELAY_MS,
      input_bus_voltage: voltage,
      voltage_measurement_scale_factor: scaleFactor,
      shunt_resistor: shuntResistor,
    },
  });
  return { matrix: matrix.toJSON(), createdAt, updatedAt, scan_id, patient_id };
}
