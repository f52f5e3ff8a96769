import { z } from 'zod';
import { hexColorSchema, timeSchema, uuidSchema } from './primitives';
import { isWellFormedText, NOT_UNICODE_MESSAGE, withNameRule } from './text';

export const MAX_SCAN_TAG_NAME_LENGTH = 64;
export const MAX_SCAN_TAG_DESCRIPTION_LENGTH = 128;

/** Letters, digits, "_", "-" and the space; shared by tag names and assessment titles. */
export const PLAIN_NAME_PATTERN = /^[A-Za-z0-9_\- ]+$/;

export const scanTagNameSchema = withNameRule(
  z
    .string()
    .max(MAX_SCAN_TAG_NAME_LENGTH, 'Tag name must be less than 64 characters')
    .regex(
      PLAIN_NAME_PATTERN,
      'Tag name must only contain alphanumeric characters, spaces, underscores, and hyphens',
    ),
  'Tag name',
  { blankFrom: 1 },
);

export const scanTagSchema = z
  .object({
    name: scanTagNameSchema,
    description: z
      .string()
      .max(MAX_SCAN_TAG_DESCRIPTION_LENGTH, 'Tag description must be less than 128 characters')
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE)
      .optional(),
    color: hexColorSchema.optional(),
  })
  .strict();

export type ScanTag = z.infer<typeof scanTagSchema>;

export const queryScanTagsSchema = z.union([
  z.object({ session_id: uuidSchema }).strict(),
  z.object({ global: z.boolean().refine((global) => global) }).strict(),
]);

export type QueryScanTags = z.infer<typeof queryScanTagsSchema>;

export const scanTagRefSchema = z
  .object({
    scan_tag_ref_id: uuidSchema,
    assessment_id: uuidSchema,
    tag_name: scanTagNameSchema,
    scan_id: uuidSchema,
    session_id: uuidSchema,
    user_id: uuidSchema,
    clinic_id: uuidSchema,
    tag_time: timeSchema,
    uploaded_at: timeSchema,
  })
  .strict();

export type ScanTagRef = z.infer<typeof scanTagRefSchema>;
