import { expect, it } from 'vitest';
import { formatFigures, runWorkspaceBenchmark } from './workspace_bench';

const SCANS = Number(process.env.QUORVANE_BENCH_SCANS ?? 1_000);

it(`workspace with ${SCANS.toLocaleString('en-US')} uploaded scans (QUORVANE_BENCH_SCANS for another count): the loader's time, first draw of each tab and the longest tasks`, async () => {
  const figures = await runWorkspaceBenchmark(SCANS);
  console.log(formatFigures(figures));
  expect(figures.progressEvents).toBe(245);
}, 600_000 * Math.max(1, SCANS / 1_000));
