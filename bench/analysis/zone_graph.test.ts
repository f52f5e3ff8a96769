import { expect, it } from 'vitest';
import { formatZoneGraphFigures, runZoneGraphBenchmark } from './zone_graph';

it('zone equation graph of 1,000 scans x 8 zones in Chromium: first draw, one more scan, scans arriving, hover', async () => {
  const figures = await runZoneGraphBenchmark(1_000, 8);
  console.log(formatZoneGraphFigures(figures));
  expect(figures.firstDrawMs).toBeGreaterThan(0);
}, 240_000);
