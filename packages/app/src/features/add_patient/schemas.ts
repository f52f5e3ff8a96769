import {
  activityLevelOptionsSchema,
  emailSchema,
  firstNameTextSchema,
  genderSchema,
  heightUnitSchema,
  lastNameTextSchema,
  withNameRule,
  missingOrgansSchema,
  patientAllergiesSchema,
  sexSchema,
  weightUnitSchema,
} from '@quorvane/common';
import { z } from 'zod';
import { parseLeadingNumber } from '../../design/inputs/NumberInput';

const DAY_MS = 24 * 60 * 60 * 1000;

/** When this module was loaded. */
export const FORM_LOADED_AT = new Date();
/** The latest accepted date of birth, fixed once at load: the current UTC day fails, the day before passes. */
export const LATEST_DATE_OF_BIRTH = new Date(FORM_LOADED_AT.getTime() - DAY_MS);

// An untouched select holds no value and must say "Required", not the
// choice's own message, so the shared choice rules sit behind a text check.
const chosen = <T extends z.ZodTypeAny>(rule: T) => z.string().pipe(rule);

export const personalInfoSchema = z
  .object({
    // The server's own name rules, so the form never sends a name it refuses.
    firstName: withNameRule(firstNameTextSchema.min(2, 'First name must be at least 2 characters long'), 'First name', {
      blankFrom: 2,
    }),
    lastName: withNameRule(lastNameTextSchema.min(2, 'Last name must be at least 2 characters long'), 'Last name', {
      blankFrom: 2,
    }),
    dob: z.date().max(LATEST_DATE_OF_BIRTH, 'Date of birth must be in the past'),
    sex: chosen(sexSchema),
    gender: chosen(genderSchema),
  })
  .strict();

export type PersonalInfo = z.infer<typeof personalInfoSchema>;

const leadingNumber = (message: string) => z.string().refine((text) => !Number.isNaN(parseLeadingNumber(text)), message);

export const healthInfoSchema = z.object({
  weight: leadingNumber('Weight must be a number'),
  weight_units: weightUnitSchema,
  height: leadingNumber('Height must be a number'),
  height_units: heightUnitSchema,
  activity_level: activityLevelOptionsSchema,
  has_missing_organs: missingOrgansSchema,
  has_allergies: patientAllergiesSchema,
  has_electrical_implants: z.boolean(),
});

export type HealthInfo = z.infer<typeof healthInfoSchema>;

export const accountInfoForm = z.object({ email: emailSchema });

export type AccountInfo = z.infer<typeof accountInfoForm>;
