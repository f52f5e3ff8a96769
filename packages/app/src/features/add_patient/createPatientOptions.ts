import { createPatientOptionsSchema, type CreatePatientOptions } from '@quorvane/common';

const STEP_COUNT = 3;

function parseDateOfBirth(value: unknown): string {
  const date = typeof value === 'string' ? new Date(value) : value instanceof Date ? value : undefined;
  if (date === undefined || Number.isNaN(date.getTime())) {
    throw new Error('Invalid form data, failed to parse date of birth');
  }
  return date.toISOString();
}

const isEmpty = (values: unknown) =>
  values === null || values === undefined || (typeof values === 'object' && Object.keys(values).length === 0);

/**
 * The new patient's record from the wizard's three steps, checked against the
 * shared schema before anything is sent. Only what the wizard asked for is
 * sent: no middle name, address or phone number.
 */
export function buildCreatePatientOptions(
  stepValues: readonly unknown[],
  clinic_id: string,
  clinician_id: string | undefined,
): CreatePatientOptions {
  if (stepValues.length !== STEP_COUNT) {
    throw new Error(`Invalid form data, expected array of length ${STEP_COUNT}`);
  }
  if (stepValues.some(isEmpty)) {
    throw new Error('Invalid form data, expected non-null values for all form steps');
  }
  const [personal, health, account] = stepValues as Record<string, unknown>[];
  const dob = parseDateOfBirth(personal.dob);
  if (clinician_id === undefined || clinician_id === '') throw new Error('Failed to load your user ID!');
  const options = {
    firstName: personal.firstName,
    lastName: personal.lastName,
    sex: personal.sex,
    gender: personal.gender,
    dob,
    height: health.height,
    height_units: health.height_units,
    weight: health.weight,
    weight_units: health.weight_units,
    activity_level: health.activity_level,
    has_allergies: health.has_allergies,
    has_missing_organs: health.has_missing_organs,
    has_electrical_implants: health.has_electrical_implants,
    email: account.email,
    clinic_id,
    clinician_id,
  };
  // Checked against the shared schema, but sent as built: the schema's
  // answer would reorder the fields.
  createPatientOptionsSchema.parse(options);
  return options as CreatePatientOptions;
}

/**
 * The new patient's overview. The sex is handed on like every other patient
 * link carries it, so the screens that follow need not ask for it again.
 */
export function getAddedPatientHref(patient_id: string, clinic_id: string, options: CreatePatientOptions): string {
  const query = new URLSearchParams({
    patient_id,
    clinic_id,
    patient_name: `${options.firstName} ${options.lastName}`,
    patient_sex: options.sex,
  });
  return `/patient?${query.toString()}`;
}
