/**
 * Zone evaluation over a session's scans: every zone of a group on every
 * uploaded scan, as the workspace does again whenever a scan arrives.
 *
 * Compares evaluating scans that were checked once on arrival (the way the
 * application works) with checking each scan again on every evaluation.
 *
 *   npx tsx bench/common/zone_evaluation.ts
 */
import { pathToFileURL } from 'node:url';
import {
  DataMatrix,
  dataMatrixSchema,
  HardcodedZoneEquationEvaluator,
  ZoneEquation,
  ZoneEquationEvaluator,
  type IZoneEquation,
  type IZoneEquationEvaluator,
  type IZoneVariable,
  type SerializedDataMatrix,
} from '@quorvane/common';

export interface ZoneEvaluationFigures {
  scans: number;
  zones: number;
  /** Checking every scan once, as it enters the system. */
  entryCheckMs: number;
  /** One pass of every zone over every scan, scans already checked. */
  validatedOnceMs: number;
  /** The same pass, checking the scan again before each evaluation. */
  revalidatingMs: number;
  ratio: number;
}

/** Small deterministic generator so every run measures the same scans. */
function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Scans as they arrive: JSON text of 7 x 7 x 5 raw readings, parsed afresh. */
function makeScans(count: number): SerializedDataMatrix[] {
  const random = seededRandom(count);
  const texts: string[] = [];
  for (let n = 0; n < count; n++) {
    const start = 1_700_000_000_000 + n * 60_000;
    const matrix = Array.from({ length: 7 }, (_, f) =>
      Array.from({ length: 7 }, (_, b) =>
        Array.from({ length: 5 }, (_, s) => ({
          sample_value: Math.round(800 + random() * 2400),
          timestamp_ms: start + (f * 7 + b) * 622 + s * 100,
        })),
      ),
    );
    texts.push(
      JSON.stringify({
        matrix,
        measurement_settings: {
          commutation_delay_ms: 22,
          input_bus_voltage: 4.9875,
          inter_sample_delay_ms: 100,
          num_back_leads: 7,
          num_front_leads: 7,
          num_samples_per_pair: 5,
          shunt_resistor: 140.0,
          voltage_measurement_scale_factor: 0.001,
        },
      }),
    );
  }
  return texts.map((text) => JSON.parse(text) as SerializedDataMatrix);
}

let idCounter = 0;
const nextId = () => `00000000-0000-4000-8000-${(++idCounter).toString(16).padStart(12, '0')}`;
const pair = (front_index: number, back_index: number): IZoneVariable => ({ type: 'pair_mean', id: nextId(), front_index, back_index });
const value = (v: number): IZoneVariable => ({ type: 'scalar', id: nextId(), value: v });
const op = (operator: '+' | '-' | '*' | '/', left: IZoneEquation, right: IZoneEquation): IZoneEquation =>
  ZoneEquation.arithmetic(operator, left, right, nextId());

/** A realistic group: six built equations of growing size and the two hard-coded zones. */
function makeZones(): IZoneEquationEvaluator[] {
  const equations: IZoneEquation[] = [
    pair(2, 5),
    { type: 'front_electrodes_mean', id: nextId(), front_index: 3 },
    { type: 'back_electrodes_mean', id: nextId(), back_index: 1 },
    op('/', op('+', pair(0, 0), pair(0, 1)), value(2)),
    op('-', op('*', { type: 'pair_sample', id: nextId(), front_index: 4, back_index: 4, sample_index: 2 }, value(1.5)), pair(6, 6)),
    op(
      '/',
      op('+', op('+', pair(1, 1), pair(1, 2)), op('+', pair(2, 1), pair(2, 2))),
      op('+', { type: 'front_electrodes_mean', id: nextId(), front_index: 5 }, value(1)),
    ),
  ];
  return [
    ...equations.map((equation) => new ZoneEquationEvaluator(equation)),
    new HardcodedZoneEquationEvaluator('mean'),
    new HardcodedZoneEquationEvaluator('std_dev'),
  ];
}

function time(run: () => number, repeats: number): number {
  const samples: number[] = [];
  let sink = 0;
  for (let r = 0; r < repeats; r++) {
    const start = performance.now();
    sink += run();
    samples.push(performance.now() - start);
  }
  if (Number.isNaN(sink)) throw new Error('zone values went missing');
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

export function runZoneEvaluationBenchmark(
  sizes: readonly number[] = [50, 200, 1_000],
  repeats = 7,
): ZoneEvaluationFigures[] {
  const zones = makeZones();
  // Let the engine compile the checking and evaluating code before anything is timed.
  for (const scan of makeScans(100)) {
    dataMatrixSchema.parse(scan);
    for (const zone of zones) zone.evaluate(scan);
  }
  return sizes.map((count) => {
    const scans = makeScans(count);

    const entryStart = performance.now();
    const checked = scans.map((scan) => new DataMatrix(scan));
    const entryCheckMs = performance.now() - entryStart;

    const validatedOnce = () => {
      let total = 0;
      for (const zone of zones) for (const matrix of checked) total += zone.evaluate(matrix);
      return total;
    };
    const revalidating = () => {
      let total = 0;
      for (const zone of zones) {
        for (const scan of scans) {
          dataMatrixSchema.parse(scan);
          total += zone.evaluate(scan);
        }
      }
      return total;
    };
    if (validatedOnce() !== revalidating()) throw new Error('the two paths disagree');

    const validatedOnceMs = time(validatedOnce, repeats * 3);
    const revalidatingMs = time(revalidating, Math.max(1, Math.ceil(repeats / 2)));
    return {
      scans: count,
      zones: zones.length,
      entryCheckMs,
      validatedOnceMs,
      revalidatingMs,
      ratio: revalidatingMs / validatedOnceMs,
    };
  });
}

export function formatFigures(figures: readonly ZoneEvaluationFigures[]): string {
  const header = 'scans  zones  check on entry   validated once   re-validating   ratio';
  const rows = figures.map((f) =>
    [
      String(f.scans).padStart(5),
      String(f.zones).padStart(6),
      `${f.entryCheckMs.toFixed(2)} ms`.padStart(16),
      `${f.validatedOnceMs.toFixed(3)} ms`.padStart(16),
      `${f.revalidatingMs.toFixed(1)} ms`.padStart(15),
      `${f.ratio.toFixed(0)}x`.padStart(7),
    ].join(''),
  );
  return [header, ...rows].join('\n');
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  console.log('Zone evaluation, median of repeated passes (goal: 1,000 scans x 8 zones under 10 ms)');
  console.log(formatFigures(runZoneEvaluationBenchmark()));
}
