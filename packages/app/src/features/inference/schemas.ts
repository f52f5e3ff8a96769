import { dataMatrixSchema } from '@quorvane/common';
import { z } from 'zod';

export const ageInferenceModelDefinitionSchema = z
  .object({
    model_name: z.string(),
    model_version: z.string(),
    description: z.string().optional(),
  })
  .strict();
export type IAgeInferenceModelDefinition = z.infer<typeof ageInferenceModelDefinitionSchema>;

export const runAgeInferenceOperationRequestSchema = z
  .object({
    model_name: z.string(),
    model_version: z.string(),
    scan: dataMatrixSchema,
  })
  .strict();
export type IRunAgeInferenceOperationRequest = z.infer<typeof runAgeInferenceOperationRequestSchema>;

export const runAgeInferenceOperationResponseSchema = z
  .object({
    /** Years. */
    biological_age: z.number(),
  })
  .strict();
export type IRunAgeInferenceOperationResponse = z.infer<typeof runAgeInferenceOperationResponseSchema>;
