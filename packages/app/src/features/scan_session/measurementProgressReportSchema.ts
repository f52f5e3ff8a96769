import { z } from 'zod';

/** Payload of the shell event "scan_progress": one report per sample taken. */
export const measurementProgressReportSchema = z
  .object({
    front_electrode_index: z.number().int().min(0),
    back_electrode_index: z.number().int().min(0),
    sample_index: z.number().int().min(0),
    measurement_value: z.number().min(0),
    timestamp_ms: z.number().int().min(0),
  })
  .strict();

export type MeasurementProgressReport = z.infer<typeof measurementProgressReportSchema>;
