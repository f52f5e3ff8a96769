import type { Biometric, UploadedScan } from '@quorvane/common';
import { procedureCatalogue, type LegacyUserData } from '@quorvane/trpc-client';
import type { z } from 'zod';
import type { LoadAllFilePathsToUploadResult } from './gatherLegacyFiles';
import type { LegacyFileAccess } from './legacyFiles';
import { parseLegacyJson } from './legacyJson';
import { parseLegacyScanData, parsePatientData, parsePractitionerData, schemaErrorText, type ClinicInfo } from './legacyReaders';
import {
  describeFailure,
  LegacyUploadError,
  MAX_NUMBER_OF_ZEROS_TO_BE_CONSIDERED_VALID,
  type LegacyUploadErrorRecord,
  type LegacyUploadErrorType,
} from './legacyUploadErrors';

export interface PatientFromLegacyData {
  patient: LegacyUserData;
  biometrics: Biometric[];
  practitioner_id: string;
}

export interface LegacyFileConversionResult {
  clinicians: Map<string, LegacyUserData>;
  clinics: Map<string, ClinicInfo>;
  patients: Map<string, PatientFromLegacyData>;
  scans: Map<string, UploadedScan>;
  errors: LegacyUploadErrorRecord[];
  /** Number of zero samples in one scan to the number of scans with that many. */
  numZeroValueSamples: Map<number, number>;
  /** Sample index within a pair to the number of zero samples at that index. */
  numZeroValuesBySampleSequenceNumber: Map<number, number>;
  uniquePatientsWithoutZeroValues: Set<string>;
}

/** The oldest birth year taken for a living patient (over 130 years before now is a typing error). */
const EARLIEST_BIRTH_YEAR = 1885;

function increment(map: Map<number, number>, key: number): void {
  map.set(key, (map.get(key) ?? 0) + 1);
}

/** A failed test is left to the read, whose failure is then recorded against the file. */
async function fileExists(files: LegacyFileAccess, path: string): Promise<boolean> {
  try {
    return await files.exists(path);
  } catch {
    return true;
  }
}

async function readJson(files: LegacyFileAccess, path: string): Promise<unknown> {
  return parseLegacyJson(await files.readTextFile(path));
}

/**
 * A record the server would refuse is refused here, with the server's own
 * reason: refused only at upload, it would also take every record that needs
 * it down with it, each reported as merely "not found".
 */
function vetForUpload(what: string, input: unknown, schema: z.ZodTypeAny, refusal?: LegacyUploadErrorType): void {
  const checked = schema.safeParse(input);
  if (checked.success) return;
  const details = `${what} would be refused by the server: ${schemaErrorText(checked.error)}`;
  throw refusal === undefined ? new Error(details) : new LegacyUploadError(refusal, details);
}

/** The record an import error carries, or undefined for a plain failure. */
function importErrorOf(failure: unknown): LegacyUploadErrorRecord | undefined {
  return failure instanceof LegacyUploadError ? failure.toRecord() : undefined;
}

async function convertPractitioner(id: string, path: string, files: LegacyFileAccess, result: LegacyFileConversionResult) {
  if (!(await fileExists(files, path))) {
    result.errors.push({ id, path, type: 'JSON_FILE_MISSING', details: `Practitioner ID ${id} has no associated file at path ${path}` });
    return;
  }
  try {
    const parsed = parsePractitionerData(await readJson(files, path));
    if (parsed.legacy_user.uid !== id) throw new Error(`Practitioner ID ${id} does not match the UID in the JSON file`);
    vetForUpload(
      `Practitioner ID ${id}`,
      { legacy_user: parsed.legacy_user },
      procedureCatalogue['admin.users.legacy_user_import'].input,
      'INVALID_PRACTITIONER_DATA',
    );
    vetForUpload(
      `The clinic of practitioner ID ${id}`,
      { name: parsed.clinic_info.name, owner_id: id, clinic_id: id, legacy: true },
      procedureCatalogue['clinics.create'].input,
      'INVALID_PRACTITIONER_DATA',
    );
    result.clinicians.set(id, parsed.legacy_user);
    result.clinics.set(id, parsed.clinic_info);
  } catch (failure) {
    const refused = importErrorOf(failure);
    if (refused) {
      result.errors.push({ id, path, ...refused });
      return;
    }
    result.errors.push({
      id,
      path,
      type: 'JSON_PARSE_ERROR',
      details: `Failed to parse JSON file for practitioner ID ${id} at path ${path}: ${describeFailure(failure)}`,
    });
  }
}

function checkDateOfBirth(id: string, biometrics: Biometric[]): void {
  const dob = biometrics.find((biometric) => biometric.biometric_type === 'dob');
  if (!dob) return;
  const text = (dob.biometric_value as { dob_iso_string: string }).dob_iso_string;
  // The date of birth is a calendar date written at midnight UTC; read in
  // local time it would fall on the previous day, and year, west of Greenwich.
  const year = new Date(text).getUTCFullYear();
  if (year < EARLIEST_BIRTH_YEAR) {
    throw new LegacyUploadError(
      'PATIENT_UNREALISTICALLY_OLD',
      `Patient ID ${id} has an invalid date of birth -- over 130+ years old: ${text}`,
    );
  }
  if (year > new Date().getUTCFullYear()) {
    throw new LegacyUploadError('PATIENT_DOB_IN_FUTURE', `Patient ID ${id} has an invalid date of birth -- in the future`);
  }
}

/**
 * One gathered patient or scan file into the result: a missing file is
 * reported as such, and a failure while converting it becomes the file's
 * error (an import error as it is, any other as an unknown error).
 */
async function convertFile(
  id: string,
  path: string,
  files: LegacyFileAccess,
  result: LegacyFileConversionResult,
  missingDetails: string,
  convertOne: () => Promise<void>,
): Promise<void> {
  if (!(await fileExists(files, path))) {
    result.errors.push({ id, path, type: 'JSON_FILE_MISSING', details: missingDetails });
    return;
  }
  try {
    await convertOne();
  } catch (failure) {
    result.errors.push({ id, path, ...(importErrorOf(failure) ?? { type: 'UNKNOWN_ERROR', details: describeFailure(failure) }) });
  }
}

/** A file's JSON through its reader; a failure other than an import error is the file's parse error. */
async function readFile<T>(what: 'patient' | 'scan', id: string, path: string, files: LegacyFileAccess, read: (json: unknown) => T): Promise<T> {
  try {
    return read(await readJson(files, path));
  } catch (failure) {
    if (failure instanceof LegacyUploadError) throw failure;
    throw new LegacyUploadError('JSON_PARSE_ERROR', `Failed to parse JSON file for ${what} ID ${id} at path ${path}: ${describeFailure(failure)}`);
  }
}

async function convertPatient(
  id: string,
  path: string,
  files: LegacyFileAccess,
  gathered: LoadAllFilePathsToUploadResult,
  result: LegacyFileConversionResult,
) {
  const missing = `Failed to find JSON data for patient ID ${id}: Error: Patient ID ${id} has no associated file at path ${path}`;
  await convertFile(id, path, files, result, missing, async () => {
    const parsed = await readFile('patient', id, path, files, (json) => {
      const patient = parsePatientData(json);
      if (patient.patient.uid !== id) throw new Error(`Patient ID ${id} does not match the UID in the JSON file`);
      vetForUpload(
        `Patient ID ${id}`,
        { legacy_user: patient.patient, biometrics: patient.biometrics, clinic_id: patient.practitioner_id },
        procedureCatalogue['admin.users.legacy_user_import'].input,
        'INVALID_PATIENT_DATA',
      );
      return patient;
    });
    if (parsed.practitioner_id === undefined) {
      throw new LegacyUploadError('PATIENT_HAS_NO_PRACTITIONER_ID', `Patient ID ${id} has no associated practitioner ID`);
    }
    // A practitioner of this export that was refused has no clinic on the
    // server: sent, the patient would only fail there as a clinic not found.
    if (gathered.practitioners.has(parsed.practitioner_id) && !result.clinics.has(parsed.practitioner_id)) {
      throw new LegacyUploadError(
        'PATIENT_HAS_INVALID_PRACTITIONER',
        `Patient ID ${id} was not converted: its practitioner was refused (practitioner ID ${parsed.practitioner_id})`,
      );
    }
    checkDateOfBirth(id, parsed.biometrics);
    result.patients.set(id, { patient: parsed.patient, biometrics: parsed.biometrics, practitioner_id: parsed.practitioner_id });
  });
}

async function readScan(
  id: string,
  path: string,
  files: LegacyFileAccess,
  gathered: LoadAllFilePathsToUploadResult,
  result: LegacyFileConversionResult,
): Promise<UploadedScan> {
  const scan = await readFile('scan', id, path, files, (json) => {
    const read = parseLegacyScanData(json);
    if (read.scan_id !== id) throw new Error(`Scan ID ${id} does not match the UID in the JSON file`);
    return read;
  });
  const patient = result.patients.get(scan.patient_id);
  if (!patient) {
    if (gathered.patients.has(scan.patient_id)) {
      throw new LegacyUploadError('SCAN_HAS_INVALID_PATIENT', `Scan with ID ${id} has an invalid patient ID ${scan.patient_id}`);
    }
    throw new LegacyUploadError(
      'PATIENT_ID_NOT_FOUND_FOR_SCAN',
      `Failed to find patient with ID ${scan.patient_id} for scan with ID ${id}`,
    );
  }
  const measurement_time = Math.min(scan.createdAt, scan.updatedAt);
  const uploaded_at = Date.now();
  if (measurement_time > uploaded_at) {
    throw new LegacyUploadError('SCAN_MEASUREMENT_TIME_IN_FUTURE', `Scan with ID ${id} has a measurement time in the future`);
  }
  const record: UploadedScan = {
    scan_id: id,
    data: scan.matrix,
    patient_id: scan.patient_id,
    user_id: patient.practitioner_id,
    clinic_id: patient.practitioner_id,
    uploaded_at,
    measurement_time,
    legacy: true,
  };
  const { uploaded_at: _stampedByServer, ...sent } = record;
  vetForUpload(`Scan ID ${id}`, sent, procedureCatalogue['scans.upload'].input, 'INVALID_SCAN_DATA');
  return record;
}

/** Counts zero samples; a negative sample ends the walk and rejects the scan. */
function checkSamples(id: string, scan: UploadedScan, result: LegacyFileConversionResult): void {
  let zeros = 0;
  scan.data.matrix.forEach((row, front) =>
    row.forEach((pair, back) =>
      pair.forEach(({ sample_value }, sample) => {
        if (sample_value < 0) {
          throw new LegacyUploadError(
            'SCAN_MATRIX_NEGATIVE_SAMPLE_VALUE',
            `Scan ID ${id} has a negative sample value at (${front}, ${back})[${sample}]`,
          );
        }
        if (sample_value === 0) {
          increment(result.numZeroValuesBySampleSequenceNumber, sample);
          zeros++;
        }
      }),
    ),
  );
  increment(result.numZeroValueSamples, zeros);
  if (zeros > MAX_NUMBER_OF_ZEROS_TO_BE_CONSIDERED_VALID) {
    throw new LegacyUploadError('SCAN_MATRIX_UNACCEPTABLE_NUM_ZERO_SAMPLE_VALUES', `Scan ID ${id} has ${zeros} zero sample values`);
  }
}

async function convertScan(
  id: string,
  path: string,
  files: LegacyFileAccess,
  gathered: LoadAllFilePathsToUploadResult,
  result: LegacyFileConversionResult,
) {
  const missing = `Failed to find scan data for scan ID ${id}: Error: Scan ID ${id} has no associated file at path ${path}`;
  await convertFile(id, path, files, result, missing, async () => {
    const scan = await readScan(id, path, files, gathered, result);
    checkSamples(id, scan, result);
    result.scans.set(id, scan);
    result.uniquePatientsWithoutZeroValues.add(scan.patient_id);
  });
}

export function emptyConversionResult(): LegacyFileConversionResult {
  return {
    clinicians: new Map(),
    clinics: new Map(),
    patients: new Map(),
    scans: new Map(),
    errors: [],
    numZeroValueSamples: new Map(),
    numZeroValuesBySampleSequenceNumber: new Map(),
    uniquePatientsWithoutZeroValues: new Set(),
  };
}

/**
 * Reads every gathered file into modern records, practitioners first, then
 * patients, then scans (a scan needs its patient accepted). A problem with one
 * file becomes an entry of `errors`; the call itself fails only on the
 * unexpected, such as the disk failing between files.
 */
export async function convert(gathered: LoadAllFilePathsToUploadResult, disk: LegacyFileAccess): Promise<LegacyFileConversionResult> {
  const result = emptyConversionResult();
  const notFiles = gathered.notFiles ?? new Set<string>();
  const files: LegacyFileAccess = {
    ...disk,
    readTextFile: async (path) => {
      if (notFiles.has(path)) throw new Error(`${path} is not a file`);
      return disk.readTextFile(path);
    },
  };
  for (const [id, path] of gathered.practitioners) await convertPractitioner(id, path, files, result);
  for (const [id, path] of gathered.patients) await convertPatient(id, path, files, gathered, result);
  for (const [id, path] of gathered.scans) await convertScan(id, path, files, gathered, result);
  return result;
}
