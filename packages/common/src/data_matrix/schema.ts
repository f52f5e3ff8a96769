import { z } from 'zod';

export const measurementSettingsSchema = z
  .object({
    num_front_leads: z.number().int().positive(),
    num_back_leads: z.number().int().positive(),
    num_samples_per_pair: z.number().int().positive(),
    commutation_delay_ms: z.number().int().nonnegative(),
    inter_sample_delay_ms: z.number().int().positive(),
    input_bus_voltage: z.number(),
    voltage_measurement_scale_factor: z.number(),
    shunt_resistor: z.number(),
  })
  .strict();

export type MeasurementSettings = z.infer<typeof measurementSettingsSchema>;

export const measurementSampleSchema = z
  .object({
    sample_value: z.number(),
    timestamp_ms: z.number().int().positive().optional(),
  })
  .strict();

export type MeasurementSample = z.infer<typeof measurementSampleSchema>;

export const DATA_MATRIX_DIMENSIONS_MESSAGE = 'Data matrix dimensions do not match measurement settings';
export const DATA_MATRIX_TIMESTAMPS_MESSAGE =
  'Timestamps are not monotonically increasing within each lead pair';

type SampleGrid = MeasurementSample[][][];

function hasSettingsDimensions(matrix: SampleGrid, settings: MeasurementSettings): boolean {
  if (matrix.length !== settings.num_front_leads) return false;
  return matrix.every(
    (row) =>
      row.length === settings.num_back_leads &&
      row.every((pair) => pair.length === settings.num_samples_per_pair),
  );
}

function hasIncreasingTimestamps(matrix: SampleGrid): boolean {
  return matrix.every((row) =>
    row.every((pair) => {
      let previous = -1;
      for (const sample of pair) {
        if (sample.timestamp_ms === undefined) continue;
        if (sample.timestamp_ms <= previous) return false;
        previous = sample.timestamp_ms;
      }
      return true;
    }),
  );
}

export const dataMatrixSchema = z
  .object({
    matrix: z.array(z.array(z.array(measurementSampleSchema))),
    measurement_settings: measurementSettingsSchema,
  })
  .strict()
  .superRefine((scan, ctx) => {
    if (!hasSettingsDimensions(scan.matrix, scan.measurement_settings)) {
      ctx.addIssue({ code: z.ZodIssueCode.custom, message: DATA_MATRIX_DIMENSIONS_MESSAGE });
    }
    if (!hasIncreasingTimestamps(scan.matrix)) {
      ctx.addIssue({ code: z.ZodIssueCode.custom, message: DATA_MATRIX_TIMESTAMPS_MESSAGE });
    }
  });

export type SerializedDataMatrix = z.infer<typeof dataMatrixSchema>;

/** One sample of a flattened scan; the three positions count from 0 like the matrix's indexes. */
export const flatMeasurementSampleSchema = measurementSampleSchema
  .extend({
    front_lead: z.number().int().nonnegative(),
    back_lead: z.number().int().nonnegative(),
    sample_number: z.number().int().nonnegative(),
  })
  .strict();

export type FlatMeasurementSample = z.infer<typeof flatMeasurementSampleSchema>;
