import { expect, it } from 'vitest';
import { formatMemoryFigures, runSessionMemoryBenchmark } from './session_memory';

// The test command runs the shortest session that still gives two readings
// (it shows the benchmark works); QUORVANE_BENCH_FULL=1 measures the full 30
// scans, QUORVANE_BENCH_SCANS any count.
const FULL = process.env.QUORVANE_BENCH_FULL === '1' || process.env.QUORVANE_BENCH_SCANS !== undefined;
const SCANS = Number(process.env.QUORVANE_BENCH_SCANS ?? (FULL ? 30 : 15));
const FIRST_READING = FULL ? 10 : 5;

it(`a live session of ${SCANS} scans: JavaScript heap and DOM after collection, by scans taken`, async () => {
  const figures = await runSessionMemoryBenchmark(FIRST_READING, SCANS);
  console.log(formatMemoryFigures(figures));
  expect(figures.readings.length).toBeGreaterThanOrEqual(2);
}, 120_000 + SCANS * 6_000);
