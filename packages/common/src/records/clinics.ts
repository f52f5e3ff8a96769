import { z } from 'zod';
import { timeSchema, uuidSchema } from './primitives';
import { isWellFormedText, NOT_UNICODE_MESSAGE, withNameRule } from './text';

export const addressSchema = z
  .object({
    city: z
      .string()
      .min(3, 'City name must be at least 3 characters long')
      .max(100, 'City name must be at most 100 characters long')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
    country: z
      .string()
      .min(2, 'Country name must be at least 2 characters long')
      .max(64, 'Country name must be at most 64 characters long')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
    postalCode: z
      .string()
      .min(3, 'Postal code must be at least 3 characters long')
      .max(32, 'Postal code must be at most 32 characters long')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
    streetAddress: z
      .string()
      .min(3, 'Street address must be at least 3 characters long')
      .max(128, 'Street address must be at most 128 characters long')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
    stateProvince: z
      .string()
      .min(2, 'State/Province name must be at least 2 characters long')
      .max(64, 'State/Province name must be at most 64 characters long')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
  })
  .strict();

export type Address = z.infer<typeof addressSchema>;

export const MAX_CLINIC_NAME_LENGTH = 100;
export const MAX_PRACTICE_TYPE_LENGTH = 64;

export const clinicNameSchema = z
  .string()
  .min(3, 'Clinic name must be at least 3 characters long')
  .max(MAX_CLINIC_NAME_LENGTH, 'Clinic name must be at most 100 characters long');

/** A new clinic's name follows the name rule: spaces alone would pass the length and name nothing. */
export const newClinicNameSchema = withNameRule(clinicNameSchema, 'Clinic name');

export const clinicSchema = z
  .object({
    clinic_id: uuidSchema,
    name: clinicNameSchema,
    address: addressSchema.nullable().optional(),
    owner_id: uuidSchema,
    clinicians: z.array(uuidSchema).optional(),
    legacy: z.boolean().optional(),
    createdAt: timeSchema,
    updatedAt: timeSchema,
    practiceType: z
      .string()
      .max(MAX_PRACTICE_TYPE_LENGTH, 'Practice type must be less than 64 characters')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE)
      .optional(),
  })
  .strict();

export type Clinic = z.infer<typeof clinicSchema>;

export const queryClinicsOptionsSchema = z.union([
  z.object({ type: z.literal('exact'), clinic_id: uuidSchema }).strict(),
  z.object({ type: z.literal('by_clinic_admin'), clinic_admin_id: uuidSchema }).strict(),
  z
    .object({
      type: z.literal('by_clinic_membership'),
      clinician_id: uuidSchema,
      member_only: z.boolean(),
    })
    .strict(),
  z.object({ type: z.literal('all') }).strict(),
]);

export type QueryClinicsOptions = z.infer<typeof queryClinicsOptionsSchema>;
