/** A scan with more zero samples than this is taken for a failed measurement. */
export const MAX_NUMBER_OF_ZEROS_TO_BE_CONSIDERED_VALID = 5;

/** The kinds of import error, in the order the summary's labels are documented. */
export const LEGACY_UPLOAD_ERROR_LABELS = {
  PRACTITIONER_ID_ALREADY_EXISTS: 'Practitioner ID Already Exists',
  PATIENT_ID_ALREADY_EXISTS: 'Patient ID Already Exists',
  SCAN_ID_ALREADY_EXISTS: 'Scan ID Already Exists',
  READ_UTF8_FILE_ERROR: 'Failed to parse file as UTF-8 string',
  JSON_FILE_MISSING: 'JSON File Missing',
  JSON_PARSE_ERROR: 'JSON Parse Error',
  INVALID_PATIENT_SEX: 'Invalid Patient Sex',
  PATIENT_HAS_NO_PRACTITIONER_ID: 'Patient Has No Practitioner ID',
  PATIENT_DOB_IN_FUTURE: 'Patient DOB In Future',
  PATIENT_UNREALISTICALLY_OLD: 'Patient Unrealistically Old',
  UNKNOWN_ERROR: 'Unknown Error',
  SCAN_MEASUREMENT_SETTINGS_INVALID: 'Scan Measurement Settings Invalid',
  SCAN_MATRIX_SIZE_MISMATCH: 'Scan Matrix Size Mismatch',
  SCAN_MATRIX_NEGATIVE_SAMPLE_VALUE: 'Scan Matrix Negative Sample Value',
  SCAN_MATRIX_UNACCEPTABLE_NUM_ZERO_SAMPLE_VALUES: `Scan Matrix Unacceptable # of Zero Sample Value (Exceeds ${MAX_NUMBER_OF_ZEROS_TO_BE_CONSIDERED_VALID})`,
  SCAN_INVALID_MATRIX_UNKNOWN: 'Scan Invalid Matrix Unknown Error',
  SCAN_INCORRECT_NUM_LEADS: 'Scan Incorrect Number of Leads',
  SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE: 'Scan Matrix Non-Number Sample Value',
  PATIENT_ID_NOT_FOUND_FOR_SCAN: 'Scan Has Patient ID for Non-Existent Patient',
  SCAN_HAS_INVALID_PATIENT: 'Scan Has Invalid Patient',
  INVALID_BIOMETRIC_DATA: 'Invalid Biometric Data',
  SCAN_MEASUREMENT_TIME_IN_FUTURE: 'Scan Measurement Time In Future',
  // A file that parses but holds a record the server's rules refuse: labelled
  // by that cause, not as a file that could not be read.
  INVALID_PRACTITIONER_DATA: 'Invalid Practitioner Data',
  INVALID_PATIENT_DATA: 'Invalid Patient Data',
  INVALID_SCAN_DATA: 'Invalid Scan Data',
  PATIENT_HAS_INVALID_PRACTITIONER: 'Patient Has Invalid Practitioner',
} as const;

export type LegacyUploadErrorType = keyof typeof LEGACY_UPLOAD_ERROR_LABELS;

export const LegacyUploadErrorTypes = Object.keys(LEGACY_UPLOAD_ERROR_LABELS) as LegacyUploadErrorType[];

export function getLegacyUploadErrorTypeLabel(type: LegacyUploadErrorType): string {
  return LEGACY_UPLOAD_ERROR_LABELS[type];
}

/** What the import records for one file or record it could not take. */
export interface LegacyUploadErrorRecord {
  type: LegacyUploadErrorType;
  details: string;
  /**
   * The record (file) the error belongs to. The readers' own details do not
   * name it, and without it a list of errors cannot say which file to mend.
   */
  id?: string;
  /** The file the conversion read the record from, for the screen's list of failed files. */
  path?: string;
}

/** Raised by a reader or a conversion step when the failure has a kind of its own. */
export class LegacyUploadError extends Error implements LegacyUploadErrorRecord {
  override name = 'LegacyUploadError';
  constructor(
    readonly type: LegacyUploadErrorType,
    readonly details: string,
  ) {
    super(details);
  }

  toRecord(): LegacyUploadErrorRecord {
    return { type: this.type, details: this.details };
  }
}

/** A failure as the import writes it into a message: its kind, ": ", its message. */
export function describeFailure(failure: unknown): string {
  if (failure instanceof Error) return `${failure.name}: ${failure.message}`;
  return `Error: ${String(failure)}`;
}
