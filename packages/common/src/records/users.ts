import { z } from 'zod';
import { addressSchema } from './clinics';
import { dateOfBirthTextSchema, MAX_HEIGHT, MAX_WEIGHT } from './biometrics';
import { DATE_OF_BIRTH_RANGE_MESSAGE, isPlausibleDateOfBirth } from './isoDate';
import {
  activityLevelOptionsSchema,
  firstNameSchema,
  firstNameTextSchema,
  genderSchema,
  heightUnitSchema,
  lastNameSchema,
  lastNameTextSchema,
  middleNameSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  sexSchema,
  weightUnitSchema,
} from './patients';
import { uuidSchema } from './primitives';
import { boundedText, TEXT_LIMITS, withNameRule } from './text';

const AUTH0_SUBJECT_PREFIX = 'auth0|';

export const EMAIL_TOO_LONG_MESSAGE = `E-mail address must be at most ${TEXT_LIMITS.email} characters long`;
export const IDENTITY_SUBJECT_TOO_LONG_MESSAGE = `Identity subject must be at most ${TEXT_LIMITS.identitySubject} characters long`;

/** An e-mail address, bounded before its form is read. */
export const emailSchema = boundedText(TEXT_LIMITS.email, EMAIL_TOO_LONG_MESSAGE).pipe(z.string().email());

/**
 * The form sends the text as typed ("72kg"); only its leading number counts.
 * Zero, negative and endless values are not a body measure.
 */
function leadingPositiveNumber(what: string, max: number) {
  return boundedText(TEXT_LIMITS.shortEntry)
    .refine((text) => {
      const value = Number.parseFloat(text);
      return Number.isFinite(value) && value > 0;
    }, `${what} must be a number`)
    .refine((text) => {
      const value = Number.parseFloat(text);
      return !Number.isFinite(value) || value <= max;
    }, `${what} must be at most ${max}`);
}

// The names are bounded as the patient list's full name is, so that a patient
// the server takes can always be listed.
export const createPatientOptionsSchema = z.object({
  firstName: firstNameSchema,
  middleName: middleNameSchema.optional(),
  lastName: lastNameSchema,
  email: emailSchema,
  dob: z.union([
    dateOfBirthTextSchema,
    z.date().refine((date) => isPlausibleDateOfBirth(date), DATE_OF_BIRTH_RANGE_MESSAGE),
  ]),
  has_electrical_implants: z.boolean(),
  has_allergies: patientAllergiesSchema,
  has_missing_organs: missingOrgansSchema,
  weight: leadingPositiveNumber('Weight', MAX_WEIGHT),
  weight_units: weightUnitSchema,
  height: leadingPositiveNumber('Height', MAX_HEIGHT),
  height_units: heightUnitSchema,
  activity_level: activityLevelOptionsSchema,
  sex: sexSchema,
  gender: genderSchema,
  clinic_id: uuidSchema,
  clinician_id: z.union([
    uuidSchema,
    z.string().max(TEXT_LIMITS.identitySubject, IDENTITY_SUBJECT_TOO_LONG_MESSAGE).startsWith(AUTH0_SUBJECT_PREFIX),
  ]),
  address: addressSchema.optional(),
});

export type CreatePatientOptions = z.infer<typeof createPatientOptionsSchema>;

export const newClinicianUserSchema = z
  .object({
    email: emailSchema,
    // An empty name already fails its length; the blank check is for the rest.
    firstName: withNameRule(firstNameTextSchema.min(1), 'First name', { blankFrom: 1 }),
    lastName: withNameRule(lastNameTextSchema.min(1), 'Last name', { blankFrom: 1 }),
    auth0: boundedText(TEXT_LIMITS.identitySubject, IDENTITY_SUBJECT_TOO_LONG_MESSAGE)
      .pipe(z.string().min(16).startsWith(AUTH0_SUBJECT_PREFIX, 'Auth0 user ID should start with auth0|')),
  })
  .strict();

export type NewClinicianUser = z.infer<typeof newClinicianUserSchema>;
