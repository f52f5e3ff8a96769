import type { ZodType } from 'zod';
import type { MeasurementSettings, SerializedDataMatrix } from '../data_matrix/schema';

export const ID_A = '0f8fad5b-d9cb-469f-a165-70867728950e';
export const ID_B = '7c9e6679-7425-40de-944b-e07fc1f90ae7';
export const ID_C = 'c9bf9e57-1685-4c89-bafb-ff5af830be8a';
export const ID_D = 'a3bb189e-8bf9-3888-9912-ace4e6543002';

/** "path: message" for every failed check, in the order reported. */
export function issuesOf(schema: ZodType, value: unknown): string[] {
  const result = schema.safeParse(value);
  if (result.success) return [];
  return result.error.issues.map((issue) => `${issue.path.join('.')}: ${issue.message}`);
}

/** Only the messages, for tables that do not care where a check failed. */
export function messagesOf(schema: ZodType, value: unknown): string[] {
  const result = schema.safeParse(value);
  return result.success ? [] : result.error.issues.map((issue) => issue.message);
}

export const SCAN_SETTINGS: MeasurementSettings = {
  num_front_leads: 7,
  num_back_leads: 7,
  num_samples_per_pair: 5,
  commutation_delay_ms: 22,
  inter_sample_delay_ms: 100,
  input_bus_voltage: 4.9875,
  voltage_measurement_scale_factor: 0.001,
  shunt_resistor: 140,
};

/**
 * A scan whose sample (f, b, s) holds value(f, b, s); timestamps rise by
 * 100 ms within each pair.
 */
export function makeScan(
  value: (front: number, back: number, sample: number) => number = (f, b, s) => f * 35 + b * 5 + s,
  dimensions: Partial<MeasurementSettings> = {},
): SerializedDataMatrix {
  const settings = { ...SCAN_SETTINGS, ...dimensions };
  const matrix = Array.from({ length: settings.num_front_leads }, (_, f) =>
    Array.from({ length: settings.num_back_leads }, (_, b) =>
      Array.from({ length: settings.num_samples_per_pair }, (_, s) => ({
        sample_value: value(f, b, s),
        timestamp_ms: 1_000 + (f * settings.num_back_leads + b) * 1_000 + s * 100,
      })),
    ),
  );
  return { matrix, measurement_settings: settings };
}
