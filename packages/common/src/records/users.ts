import { z } from 'zod';
import { addressSchema } from './clinics';
import { isIsoDateText } from './isoDate';
import {
  activityLevelOptionsSchema,
  genderSchema,
  heightUnitSchema,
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

export const createPatientOptionsSchema = z.object({
  firstName: z.string(),
  middleName: z.string().optional(),
  lastName: z.string(),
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
    firstName: z.string().min(1),
    lastName: z.string().min(1),
    auth0: z
      .string()
      .min(16)
      .startsWith(AUTH0_SUBJECT_PREFIX, 'Auth0 user ID should start with auth0|'),
  })
  .strict();

export type NewClinicianUser = z.infer<typeof newClinicianUserSchema>;
