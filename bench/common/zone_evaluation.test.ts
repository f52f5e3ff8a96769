import { expect, it } from 'vitest';
import { formatFigures, runZoneEvaluationBenchmark } from './zone_evaluation';

it('zone evaluation over 50, 200 and 1,000 scans, checked once vs. re-checked', () => {
  const figures = runZoneEvaluationBenchmark([50, 200, 1_000], 3);
  console.log(`Zone evaluation (8 zones; goal: 1,000 scans under 10 ms)\n${formatFigures(figures)}`);
  expect(figures.map((f) => f.scans)).toEqual([50, 200, 1_000]);
});
