import { expect, it } from 'vitest';
import { formatFigures, runLargeInputBenchmark } from './large_inputs';

it('large zones groups at the API: the answer, and a small request sent after it', async () => {
  const figures = await runLargeInputBenchmark(3);
  console.log(`Large inputs at the API (medians of 3)\n${formatFigures(figures)}`);
  expect(figures.map((f) => f.status)).toEqual([200, 403, 400]);
});
