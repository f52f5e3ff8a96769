import {
  rgb_to_hex,
  zonesGraphColorPalette,
  type IZoneEquation,
  type SerializedDataMatrix,
  type ZonesGroupDefinition,
} from '@quorvane/common';
import type { ScanSessionManagerScanRef } from '../../scanSessionManagerSlice';

// A realistic session for tests, the test page and the benchmark: scans whose
// readings drift a little from scan to scan, and a zones group of eight zones
// of which one divides by a pair that reads zero on one chosen scan.

/** A fixed UUID (version 4 form) numbered n, so fixtures compare equal between runs. */
export const fixtureId = (n: number) => `00000000-0000-4000-8000-${n.toString(16).padStart(12, '0')}`;

export const FIXTURE_SESSION_ID = fixtureId(0x5e55);
export const FIXTURE_CLINIC_ID = fixtureId(0xc11c);
export const FIXTURE_GROUP_ID = fixtureId(0x9009);
export const FIXTURE_START_TIME = 1_765_000_000_000;

/** Small deterministic noise in [-1, 1]. */
function noise(seed: number): number {
  const x = Math.sin(seed * 12.9898) * 43758.5453;
  return (x - Math.floor(x)) * 2 - 1;
}

export interface FixtureScanOptions {
  /** This pair reads zero on every sample (a lead that lost contact). */
  deadPair?: [number, number];
}

export function fixtureScan(scan: number, { deadPair }: FixtureScanOptions = {}): SerializedDataMatrix {
  const start = FIXTURE_START_TIME + scan * 30_000;
  return {
    matrix: Array.from({ length: 7 }, (_, f) =>
      Array.from({ length: 7 }, (_, b) =>
        Array.from({ length: 5 }, (_, s) => {
          const dead = deadPair !== undefined && deadPair[0] === f && deadPair[1] === b;
          const base = 700 + 180 * f + 90 * b + 120 * Math.sin(scan / 5 + f - b);
          const value = dead ? 0 : Math.round((base + 40 * noise(scan * 245 + f * 35 + b * 5 + s)) * 100) / 100;
          return { sample_value: value, timestamp_ms: start + (f * 7 + b) * 522 + s * 100 };
        }),
      ),
    ),
    measurement_settings: {
      num_front_leads: 7,
      num_back_leads: 7,
      num_samples_per_pair: 5,
      commutation_delay_ms: 22,
      inter_sample_delay_ms: 100,
      input_bus_voltage: 4.9875,
      voltage_measurement_scale_factor: 0.001,
      shunt_resistor: 140,
    },
  };
}

/** The failing zone's dead pair lies in this scan. */
export const FIXTURE_FAILING_SCAN = 6;

export function fixtureScans(count: number, first = 0): SerializedDataMatrix[] {
  return Array.from({ length: count }, (_, i) => {
    const scan = first + i;
    return fixtureScan(scan, scan === FIXTURE_FAILING_SCAN ? { deadPair: [6, 6] } : {});
  });
}

export function fixtureScanRefs(count: number, first = 0): ScanSessionManagerScanRef[] {
  return Array.from({ length: count }, (_, i) => ({
    scan_id: fixtureId(0x100000 + first + i),
    scan_index: first + i,
    scan_finish_time: FIXTURE_START_TIME + (first + i) * 30_000 + 25_578,
    uploaded: true,
  }));
}

let nodeIds = 0x200000;
const node = () => fixtureId(nodeIds++);
const pairMean = (front_index: number, back_index: number): IZoneEquation => ({ type: 'pair_mean', id: node(), front_index, back_index });
const scalar = (value: number): IZoneEquation => ({ type: 'scalar', id: node(), value });
const block = (operator: '+' | '-' | '*' | '/', left: IZoneEquation, right: IZoneEquation): IZoneEquation => ({ operator, id: node(), left, right });

export const FIXTURE_FAILING_ZONE_NAME = 'Lower Ratio';

export function fixtureZonesGroup(): ZonesGroupDefinition {
  const equations: [string, IZoneEquation][] = [
    ['Upper Left', pairMean(0, 0)],
    ['Upper Right', pairMean(6, 0)],
    ['Front One', { type: 'front_electrodes_mean', id: node(), front_index: 0 }],
    ['Back Four', { type: 'back_electrodes_mean', id: node(), back_index: 3 }],
    ['Centre Sum', block('+', pairMean(3, 3), pairMean(3, 4))],
    // Divides by pair (6, 6), which reads zero on the failing scan.
    [FIXTURE_FAILING_ZONE_NAME, block('*', block('/', pairMean(0, 0), pairMean(6, 6)), scalar(1000))],
    ['First Sample', { type: 'pair_sample', id: node(), front_index: 2, back_index: 2, sample_index: 0 }],
    ['Lower Right', pairMean(6, 6)],
  ];
  return {
    zones_group_name: 'Clinic Zones',
    zones_group_id: FIXTURE_GROUP_ID,
    zone_definitions: equations.map(([zone_name, zone_equation], i) => ({
      zone_name,
      zone_equation,
      zone_id: fixtureId(0x300000 + i),
      color: rgb_to_hex(zonesGraphColorPalette[i]),
    })),
    ownership: { clinic_id: FIXTURE_CLINIC_ID },
    created_at: FIXTURE_START_TIME - 86_400_000,
    updated_at: FIXTURE_START_TIME - 86_400_000,
  };
}

export const FIXTURE_NOISE_GROUP_ID = fixtureId(0x9010);

/**
 * One zone whose value is 20.1 on every scan but for the rounding of its own
 * arithmetic (a reading times 0.1 times 10, less the reading): values that
 * differ in their last bits only, as a standard deviation over identical
 * readings does.
 */
export function fixtureNoiseZonesGroup(): ZonesGroupDefinition {
  const reading = () => pairMean(0, 0);
  const noise = block('-', block('*', block('*', reading(), scalar(0.1)), scalar(10)), reading());
  return {
    zones_group_name: 'Rounding Noise',
    zones_group_id: FIXTURE_NOISE_GROUP_ID,
    zone_definitions: [{ zone_name: 'Steady', zone_equation: block('+', noise, scalar(20.1)), zone_id: fixtureId(0x310000), color: rgb_to_hex(zonesGraphColorPalette[0]) }],
    ownership: { clinic_id: FIXTURE_CLINIC_ID },
    created_at: FIXTURE_START_TIME - 86_400_000,
    updated_at: FIXTURE_START_TIME - 86_400_000,
  };
}
