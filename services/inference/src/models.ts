import { dataMatrixSchema, type SerializedDataMatrix } from '@quorvane/common';
import { z } from 'zod';

export interface InferenceModel {
  model_name: string;
  model_version: string;
  description?: string;
}

export const INFERENCE_MODELS: readonly InferenceModel[] = [
  {
    model_name: 'bioelectric-age',
    model_version: '1.2.0',
    description: 'Biological age from the mean conductance of all electrode pairs',
  },
  { model_name: 'bioelectric-age-lite', model_version: '0.9.1' },
];

export const inferenceRequestSchema = z
  .object({
    model_name: z.string(),
    model_version: z.string(),
    scan: dataMatrixSchema,
  })
  .strict();

/**
 * The stand-in's "model": a deterministic age from the scan's samples, so tests
 * can compute the answer they expect: 20 years plus the sum of every sample
 * value modulo 6,000, divided by 100, rounded to one decimal (20.0 to 79.9).
 */
export function biologicalAgeOf(scan: SerializedDataMatrix): number {
  let sum = 0;
  for (const row of scan.matrix) for (const pair of row) for (const sample of pair) sum += sample.sample_value;
  const spread = (((sum % 6000) + 6000) % 6000) / 100;
  return Math.round((20 + spread) * 10) / 10;
}
