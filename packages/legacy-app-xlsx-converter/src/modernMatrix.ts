import { DataMatrix, type MeasurementSample, type MeasurementSettings } from '@quorvane/common';
import type { AbsoluteValuesTable } from './absoluteValues';

export const SAMPLES_PER_PAIR = 5;

// The legacy workbook records no settings. These are the native scan's own,
// except the bus voltage, which is the device's nominal 1.5 V.
export const CONVERTED_MEASUREMENT_SETTINGS: MeasurementSettings = {
  num_front_leads: 7,
  num_back_leads: 7,
  num_samples_per_pair: SAMPLES_PER_PAIR,
  commutation_delay_ms: 22,
  input_bus_voltage: 1.5,
  shunt_resistor: 140,
  voltage_measurement_scale_factor: 0.001,
  inter_sample_delay_ms: 100,
};

/** The legacy table kept one value per pair; each of the pair's samples is taken to be that value. */
export function missingSamplesFromSingleValue(value: number): MeasurementSample[] {
  return Array.from({ length: SAMPLES_PER_PAIR }, () => ({ sample_value: value }));
}

export function fillInMissingSamples(table: AbsoluteValuesTable): MeasurementSample[][][] {
  return table.map((column) => column.map(missingSamplesFromSingleValue));
}

export function createModernJsonQuorvaneDataMatrixFrom7x7(table: AbsoluteValuesTable): DataMatrix {
  return new DataMatrix({
    matrix: fillInMissingSamples(table),
    measurement_settings: { ...CONVERTED_MEASUREMENT_SETTINGS },
  });
}
