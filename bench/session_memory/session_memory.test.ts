import { expect, it } from 'vitest';
import { formatMemoryFigures, runSessionMemoryBenchmark } from './session_memory';

const SCANS = Number(process.env.QUORVANE_BENCH_SCANS ?? 30);

it(`a live session of ${SCANS} scans: JavaScript heap and DOM after collection, by scans taken`, async () => {
  const figures = await runSessionMemoryBenchmark(10, SCANS);
  console.log(formatMemoryFigures(figures));
  expect(figures.readings.length).toBeGreaterThanOrEqual(2);
}, 120_000 + SCANS * 6_000);
