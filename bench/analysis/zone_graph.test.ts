import { expect, it } from 'vitest';
import { formatZoneGraphFigures, runZoneGraphBenchmark } from './zone_graph';

// Three arriving scans show the figures under the test command; QUORVANE_BENCH_FULL=1 measures eight.
const ARRIVALS = process.env.QUORVANE_BENCH_FULL === '1' ? 8 : 3;

it(`zone equation graph of 1,000 scans x 8 zones in Chromium: first draw, one more scan, ${ARRIVALS} scans arriving, hover`, async () => {
  const figures = await runZoneGraphBenchmark(1_000, ARRIVALS);
  console.log(formatZoneGraphFigures(figures));
  expect(figures.firstDrawMs).toBeGreaterThan(0);
}, 240_000);
