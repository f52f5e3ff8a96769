import { z } from 'zod';
import { choiceSchema, requiredValue, timeSchema, uuidSchema } from './primitives';

export const RESULT_TYPE_ID_LIST = ['BIOELECTRIC_AGE_PREDICTION'] as const;

export const resultTypeIdSchema = choiceSchema(RESULT_TYPE_ID_LIST);

export type ResultTypeId = z.infer<typeof resultTypeIdSchema>;

export const resultTypeSchema = z
  .object({
    label: z.string(),
    id: resultTypeIdSchema,
    isValidFormat: z.function().args(z.unknown()).returns(z.boolean()),
  })
  .strict();

export type ResultType = z.infer<typeof resultTypeSchema>;

export const processedResultSchema = z
  .object({
    result_id: uuidSchema,
    processed_time: timeSchema,
    scan_id: uuidSchema,
    result_type_id: resultTypeIdSchema,
    value: requiredValue(),
  })
  .strict();

export type ProcessedResult = z.infer<typeof processedResultSchema>;
