import { z } from 'zod';
import { addressSchema } from './clinics';
import { isIsoDateText } from './isoDate';
import {
  activityLevelOptionsSchema,
  BLANK_FIRST_NAME_MESSAGE,
  BLANK_LAST_NAME_MESSAGE,
  firstNameSchema,
  genderSchema,
  hasNameText,
  heightUnitSchema,
  lastNameSchema,
  middleNameSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  sexSchema,
  weightUnitSchema,
} from './patients';
import { uuidSchema } from './primitives';

const AUTH0_SUBJECT_PREFIX = 'auth0|';

/**
 * The form sends the text as typed ("72kg"); only its leading number counts.
 * Zero, negative and endless values are not a body measure.
 */
function leadingPositiveNumber(message: string) {
  return z.string().refine((text) => {
    const value = Number.parseFloat(text);
    return Number.isFinite(value) && value > 0;
  }, message);
}

// The names are bounded as the patient list's full name is, so that a patient
// the server takes can always be listed.
export const createPatientOptionsSchema = z.object({
  firstName: firstNameSchema.refine(hasNameText, BLANK_FIRST_NAME_MESSAGE),
  middleName: middleNameSchema.optional(),
  lastName: lastNameSchema.refine(hasNameText, BLANK_LAST_NAME_MESSAGE),
  email: z.string().email(),
  dob: z.union([z.string().refine(isIsoDateText), z.date()]),
  has_electrical_implants: z.boolean(),
  has_allergies: patientAllergiesSchema,
  has_missing_organs: missingOrgansSchema,
  weight: leadingPositiveNumber('Weight must be a number'),
  weight_units: weightUnitSchema,
  height: leadingPositiveNumber('Height must be a number'),
  height_units: heightUnitSchema,
  activity_level: activityLevelOptionsSchema,
  sex: sexSchema,
  gender: genderSchema,
  clinic_id: uuidSchema,
  clinician_id: z.union([
    uuidSchema,
    z.string().max(256).startsWith(AUTH0_SUBJECT_PREFIX),
  ]),
  address: addressSchema.optional(),
});

export type CreatePatientOptions = z.infer<typeof createPatientOptionsSchema>;

export const newClinicianUserSchema = z
  .object({
    email: z.string().email(),
    // An empty name already fails its length; the blank check is for spaces alone.
    firstName: firstNameSchema.min(1).refine((text) => text === '' || hasNameText(text), BLANK_FIRST_NAME_MESSAGE),
    lastName: lastNameSchema.min(1).refine((text) => text === '' || hasNameText(text), BLANK_LAST_NAME_MESSAGE),
    auth0: z
      .string()
      .min(16)
      .startsWith(AUTH0_SUBJECT_PREFIX, 'Auth0 user ID should start with auth0|'),
  })
  .strict();

export type NewClinicianUser = z.infer<typeof newClinicianUserSchema>;
