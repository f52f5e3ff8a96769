// The fields of each record kind that the anonymised dataset documents. A
// record keeps only these, in the order the server sent them: a field the
// server starts sending later (an internal note, a name) must not reach a file
// that leaves the organisation without anyone having decided that it may.

const SCAN_FIELDS = ['scan_id', 'data', 'measurement_time', 'uploaded_at', 'patient_id', 'clinic_id', 'user_id', 'session_id', 'legacy'];
const DATA_MATRIX_FIELDS = ['matrix', 'measurement_settings'];
const PATIENT_FIELDS = ['user_id', 'clinic_id', 'addedAt', 'legacy', 'sex'];
const BIOMETRIC_FIELDS = ['patient_id', 'clinic_id', 'clinician_id', 'addedAt', 'measuredAt', 'biometric_type', 'biometric_value', '_id'];
const ASSESSMENT_FIELDS = ['assessment_id', 'title', 'objective', 'description', 'tags', 'ownership', 'creator'];
const TAG_FIELDS = ['scan_tag_ref_id', 'assessment_id', 'tag_name', 'scan_id', 'session_id', 'user_id', 'clinic_id', 'tag_time', 'uploaded_at'];
const SESSION_FIELDS = ['session_id', 'created_at', 'user_id', 'patient_id', 'clinic_id', 'assessment_id'];

export type DatasetRecord = Record<string, unknown>;

function pick(record: unknown, fields: readonly string[]): DatasetRecord {
  if (typeof record !== 'object' || record === null) return {};
  return Object.fromEntries(Object.entries(record).filter(([key]) => fields.includes(key)));
}

export function documentedScan(scan: unknown): DatasetRecord {
  const picked = pick(scan, SCAN_FIELDS);
  if ('data' in picked) picked.data = pick(picked.data, DATA_MATRIX_FIELDS);
  return picked;
}

/** A patient reference with the documented fields, the name never among them when anonymised. */
export function documentedPatient(patient: unknown, anonymize: boolean): DatasetRecord {
  return pick(patient, anonymize ? PATIENT_FIELDS : [...PATIENT_FIELDS, 'fullName']);
}

export const documentedBiometric = (record: unknown) => pick(record, BIOMETRIC_FIELDS);
export const documentedAssessment = (record: unknown) => pick(record, ASSESSMENT_FIELDS);
export const documentedTag = (record: unknown) => pick(record, TAG_FIELDS);
export const documentedSession = (record: unknown) => pick(record, SESSION_FIELDS);
