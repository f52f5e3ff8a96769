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

const SETTINGS_KEYS = Object.keys(measurementSettingsSchema.shape);
const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype;
const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function hasOnlyKeys(value: Record<string, unknown>, allowed: readonly string[]): boolean {
  for (const key in value) if (!allowed.includes(key)) return false;
  return Object.getOwnPropertySymbols(value).length === 0;
}

function isPlainSettings(value: unknown): value is MeasurementSettings {
  if (!isPlainObject(value) || !hasOnlyKeys(value, SETTINGS_KEYS)) return false;
  const s = value;
  return (
    isWhole(s.num_front_leads) && s.num_front_leads > 0 &&
    isWhole(s.num_back_leads) && s.num_back_leads > 0 &&
    isWhole(s.num_samples_per_pair) && s.num_samples_per_pair > 0 &&
    isWhole(s.commutation_delay_ms) && s.commutation_delay_ms >= 0 &&
    isWhole(s.inter_sample_delay_ms) && s.inter_sample_delay_ms > 0 &&
    isFiniteNumber(s.input_bus_voltage) &&
    isFiniteNumber(s.voltage_measurement_scale_factor) &&
    isFiniteNumber(s.shunt_resistor)
  );
}

const SCAN_KEYS = ['matrix', 'measurement_settings'];
const SAMPLE_KEYS = ['sample_value', 'timestamp_ms'];

/**
 * A quick check for the usual scan, plain data as a device or the server
 * sends it: true only for values `dataMatrixSchema` accepts as they are
 * (dimensions and timestamps included). Anything it is unsure of, such as a
 * value that is not finite or an object of another kind, it leaves to the
 * schema by answering false. Checking a scan's 245 samples through the
 * schema costs milliseconds for every scan that arrives.
 */
export function isPlainDataMatrix(value: unknown): value is SerializedDataMatrix {
  if (!isPlainObject(value) || !hasOnlyKeys(value, SCAN_KEYS)) return false;
  const settings = value.measurement_settings;
  const matrix = value.matrix;
  if (!isPlainSettings(settings) || !Array.isArray(matrix) || matrix.length !== settings.num_front_leads) return false;
  for (let front = 0; front < matrix.length; front++) {
    const row: unknown = matrix[front];
    if (!Array.isArray(row) || row.length !== settings.num_back_leads) return false;
    for (let back = 0; back < row.length; back++) {
      const pair: unknown = row[back];
      if (!Array.isArray(pair) || pair.length !== settings.num_samples_per_pair) return false;
      let previous = -1;
      for (let i = 0; i < pair.length; i++) {
        const sample: unknown = pair[i];
        if (!isPlainObject(sample) || !hasOnlyKeys(sample, SAMPLE_KEYS) || !isFiniteNumber(sample.sample_value)) return false;
        if ('timestamp_ms' in sample) {
          const time = sample.timestamp_ms;
          if (!isWhole(time) || time <= 0 || time <= previous) return false;
          previous = time;
        }
      }
    }
  }
  return true;
}

/** One sample of a flattened scan; the three positions count from 0 like the matrix's indexes. */
export const flatMeasurementSampleSchema = measurementSampleSchema
  .extend({
    front_lead: z.number().int().nonnegative(),
    back_lead: z.number().int().nonnegative(),
    sample_number: z.number().int().nonnegative(),
  })
  .strict();

export type FlatMeasurementSample = z.infer<typeof flatMeasurementSampleSchema>;
