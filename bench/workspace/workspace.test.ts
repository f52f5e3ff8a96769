import { expect, it } from 'vitest';
import { formatFigures, runWorkspaceBenchmark } from './workspace_bench';

it('workspace with 1,000 uploaded scans: first draw of each tab and the longest tasks', async () => {
  const figures = await runWorkspaceBenchmark(1_000);
  console.log(formatFigures(figures));
  expect(figures.progressEvents).toBe(245);
}, 600_000);
