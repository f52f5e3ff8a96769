import { z } from 'zod';

/**
 * The stated range of every number a scan holds. JSON reads 1e400 as Infinity,
 * which JSON writes back as null: a scan holding one would be stored and then
 * fail every read. The counts bound a scan's size (the Kestrin scans 7 x 7 x 5);
 * a reading is the converter's raw shunt value (0 to 65,535) or a legacy
 * scan's absolute value, far inside a million either way.
 */
export const SCAN_LIMITS = {
  maxLeads: 32,
  maxSamplesPerPair: 32,
  maxDelayMs: 60_000,
  maxBusVolts: 1_000,
  maxSetting: 1_000_000,
  maxSampleValue: 1_000_000,
  /** The samples of one scan are taken within a day of each other, and none more than a day ahead of the clock. */
  maxSpanMs: 24 * 60 * 60 * 1000,
} as const;

const finiteWithin = (limit: number) => z.number().finite().min(-limit).max(limit);

export const measurementSettingsSchema = z
  .object({
    num_front_leads: z.number().int().positive().max(SCAN_LIMITS.maxLeads),
    num_back_leads: z.number().int().positive().max(SCAN_LIMITS.maxLeads),
    num_samples_per_pair: z.number().int().positive().max(SCAN_LIMITS.maxSamplesPerPair),
    commutation_delay_ms: z.number().int().nonnegative().max(SCAN_LIMITS.maxDelayMs),
    inter_sample_delay_ms: z.number().int().positive().max(SCAN_LIMITS.maxDelayMs),
    input_bus_voltage: finiteWithin(SCAN_LIMITS.maxBusVolts),
    voltage_measurement_scale_factor: finiteWithin(SCAN_LIMITS.maxSetting),
    shunt_resistor: finiteWithin(SCAN_LIMITS.maxSetting),
  })
  .strict();

export type MeasurementSettings = z.infer<typeof measurementSettingsSchema>;

export const measurementSampleSchema = z
  .object({
    sample_value: finiteWithin(SCAN_LIMITS.maxSampleValue),
    timestamp_ms: z.number().int().positive().max(Number.MAX_SAFE_INTEGER).optional(),
  })
  .strict();

export type MeasurementSample = z.infer<typeof measurementSampleSchema>;

export const DATA_MATRIX_DIMENSIONS_MESSAGE = 'Data matrix dimensions do not match measurement settings';
export const DATA_MATRIX_TIMESTAMPS_MESSAGE =
  'Timestamps are not monotonically increasing within each lead pair';
export const DATA_MATRIX_TIME_SPAN_MESSAGE =
  "A scan's samples must be taken within a day of each other and not later than a day from now";

type SampleGrid = MeasurementSample[][][];

function hasSettingsDimensions(matrix: SampleGrid, settings: MeasurementSettings): boolean {
  if (matrix.length !== settings.num_front_leads) return false;
  return matrix.every(
    (row) =>
      row.length === settings.num_back_leads &&
      row.every((pair) => pair.length === settings.num_samples_per_pair),
  );
}

/** Whether the scan's sample times lie within a day of each other and not over a day ahead of `now`. */
function hasPlausibleTimeSpan(matrix: SampleGrid, now: number): boolean {
  let earliest = Number.POSITIVE_INFINITY;
  let latest = Number.NEGATIVE_INFINITY;
  for (const row of matrix) {
    for (const pair of row) {
      for (const { timestamp_ms: time } of pair) {
        if (time === undefined) continue;
        if (time < earliest) earliest = time;
        if (time > latest) latest = time;
      }
    }
  }
  if (latest === Number.NEGATIVE_INFINITY) return true;
  return latest - earliest <= SCAN_LIMITS.maxSpanMs && latest <= now + SCAN_LIMITS.maxSpanMs;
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
    // The bounds of the settings bound the arrays, before a single sample is read.
    matrix: z.array(
      z.array(z.array(measurementSampleSchema).max(SCAN_LIMITS.maxSamplesPerPair)).max(SCAN_LIMITS.maxLeads),
    ).max(SCAN_LIMITS.maxLeads),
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
    if (!hasPlausibleTimeSpan(scan.matrix, Date.now())) {
      ctx.addIssue({ code: z.ZodIssueCode.custom, message: DATA_MATRIX_TIME_SPAN_MESSAGE });
    }
  });

export type SerializedDataMatrix = z.infer<typeof dataMatrixSchema>;

const SETTINGS_KEYS = Object.keys(measurementSettingsSchema.shape);
const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype;
const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isWithin = (value: unknown, limit: number): value is number =>
  isFiniteNumber(value) && value >= -limit && value <= limit;
const isCount = (value: unknown, max: number): value is number => isWhole(value) && value > 0 && value <= max;

function hasOnlyKeys(value: Record<string, unknown>, allowed: readonly string[]): boolean {
  for (const key in value) if (!allowed.includes(key)) return false;
  return Object.getOwnPropertySymbols(value).length === 0;
}

function isPlainSettings(value: unknown): value is MeasurementSettings {
  if (!isPlainObject(value) || !hasOnlyKeys(value, SETTINGS_KEYS)) return false;
  const s = value;
  return (
    isCount(s.num_front_leads, SCAN_LIMITS.maxLeads) &&
    isCount(s.num_back_leads, SCAN_LIMITS.maxLeads) &&
    isCount(s.num_samples_per_pair, SCAN_LIMITS.maxSamplesPerPair) &&
    isWhole(s.commutation_delay_ms) && s.commutation_delay_ms >= 0 && s.commutation_delay_ms <= SCAN_LIMITS.maxDelayMs &&
    isCount(s.inter_sample_delay_ms, SCAN_LIMITS.maxDelayMs) &&
    isWithin(s.input_bus_voltage, SCAN_LIMITS.maxBusVolts) &&
    isWithin(s.voltage_measurement_scale_factor, SCAN_LIMITS.maxSetting) &&
    isWithin(s.shunt_resistor, SCAN_LIMITS.maxSetting)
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
        if (!isPlainObject(sample) || !hasOnlyKeys(sample, SAMPLE_KEYS) || !isWithin(sample.sample_value, SCAN_LIMITS.maxSampleValue)) return false;
        if ('timestamp_ms' in sample) {
          const time = sample.timestamp_ms;
          if (!isWhole(time) || time <= 0 || time > Number.MAX_SAFE_INTEGER || time <= previous) return false;
          previous = time;
        }
      }
    }
  }
  return hasPlausibleTimeSpan(matrix as SampleGrid, Date.now());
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
