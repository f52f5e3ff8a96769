import { z } from 'zod';
import { ownershipSchema } from './ownership';
import { uuidSchema } from './primitives';
import { PLAIN_NAME_PATTERN, scanTagSchema } from './tags';
import { isWellFormedText, NOT_UNICODE_MESSAGE, withNameRule } from './text';
import { boundedList } from './treeBounds';

export const MAX_ASSESSMENT_TITLE_LENGTH = 64;
export const MAX_ASSESSMENT_OBJECTIVE_LENGTH = 256;
export const MAX_ASSESSMENT_DESCRIPTION_LENGTH = 1024;
export const MAX_ASSESSMENT_TAGS = 32;
const TOO_MANY_TAGS_MESSAGE = 'Cannot have more than 32 tags within an assessment';

const assessmentFields = {
  title: withNameRule(
    z
      .string()
      .min(3, 'Assessment title must be at least 3 characters long')
      .max(MAX_ASSESSMENT_TITLE_LENGTH, 'Assessment title must be less than 64 characters')
      .regex(
        PLAIN_NAME_PATTERN,
        'Assessment title must only contain alphanumeric characters, spaces, underscores, and hyphens',
      ),
    'Assessment title',
    { blankFrom: 3 },
  ),
  objective: z
    .string()
    .min(3, 'Assessment objective statement must be at least 3 characters long')
    .max(
      MAX_ASSESSMENT_OBJECTIVE_LENGTH,
      'Assessment objective statement must be less than 256 characters',
    )
    .refine(isWellFormedText, NOT_UNICODE_MESSAGE),
  description: z
    .string()
    .max(MAX_ASSESSMENT_DESCRIPTION_LENGTH, 'Assessment description must be less than 1024 characters')
    .refine(isWellFormedText, NOT_UNICODE_MESSAGE)
    .optional(),
  tags: boundedList(
    MAX_ASSESSMENT_TAGS,
    TOO_MANY_TAGS_MESSAGE,
    z
      .array(scanTagSchema)
      .max(MAX_ASSESSMENT_TAGS, TOO_MANY_TAGS_MESSAGE)
      // A scan is tagged by name, so two tags of one name could not be told apart.
      .refine((tags) => new Set(tags.map((tag) => tag.name)).size === tags.length),
  ).optional(),
  ownership: ownershipSchema,
};

export const scanSessionAssessmentSchema = z
  .object({
    assessment_id: uuidSchema,
    title: assessmentFields.title,
    objective: assessmentFields.objective,
    description: assessmentFields.description,
    tags: assessmentFields.tags,
    ownership: assessmentFields.ownership,
    creator: uuidSchema.optional(),
  })
  .strict();

export type Assessment = z.infer<typeof scanSessionAssessmentSchema>;

// The form's own field order, which is the order its failures are listed in.
export const createAssessmentFormSchema = z
  .object({
    title: assessmentFields.title,
    objective: assessmentFields.objective,
    description: assessmentFields.description,
    ownership: assessmentFields.ownership,
    tags: assessmentFields.tags,
  })
  .strict();

export type CreateAssessmentFormType = z.infer<typeof createAssessmentFormSchema>;
