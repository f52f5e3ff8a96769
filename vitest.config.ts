import { availableParallelism } from 'node:os';
import { relative } from 'node:path';
import { BaseSequencer, type TestSpecification } from 'vitest/node';
import { defineConfig } from 'vitest/config';

// Each workspace package that has tests carries its own vitest.config.ts;
// this root file only gathers them so one `vitest run` covers everything.
//
// Every project but the desktop's runs its files side by side in one pool.
// A browser test file keeps about two cores busy (its worker with the
// stand-ins, and Chromium drawing its pages), so the pool has one worker per
// two cores this process may use (at least one; QUORVANE_TEST_WORKERS
// overrides it): more, and on a small machine the browser tests' waits run
// out while their pages wait for a core. The desktop WebDriver files hold
// fixed ports and run one at a time, after the others, unless the test
// command runs them in a process of their own beside this one.
const workers = Number(process.env.QUORVANE_TEST_WORKERS) || Math.max(1, Math.floor(availableParallelism() / 2));

/** The projects whose files drive a browser: the run's longest. */
const BROWSER_PROJECTS = new Set(['app-e2e', 'workspace-e2e', 'e2e', 'bench']);

/**
 * The browser files that took longest in full runs, longest first: the order
 * for files without a time of their own from the last run (a fresh clone has
 * none), so that none of them starts last and runs alone at the end.
 */
const LONGEST_BROWSER_FILES = [
  'web/e2e/app/coldLoads-1.app.test.ts',
  'web/e2e/app/coldLoads-2.app.test.ts',
  'web/e2e/app/coldLoads-3.app.test.ts',
  'web/e2e/app/accessibility-owner.app.test.ts',
  'web/e2e/app/accessibility-administrator.app.test.ts',
  'web/e2e/app/accessibility-clinician.app.test.ts',
  'web/e2e/workspace/accessibility.workspace.test.ts',
  'web/e2e/app/scanSessions.app.test.ts',
  'web/e2e/workspace/workspace.workspace.test.ts',
  'bench/session_memory/session_memory.test.ts',
  'web/e2e/app/budgets.app.test.ts',
];

/**
 * The longest files start first, whatever their project, so that none of them
 * is left running alone at the end: by the time each took in the last run,
 * and a file without one by the list above, then by whether it drives a
 * browser (Vitest's own order goes project by project, by name, and puts a
 * short file that only calls into a long one last).
 */
class LongestFirst extends BaseSequencer {
  override async sort(files: TestSpecification[]): Promise<TestSpecification[]> {
    const path = (spec: TestSpecification) => relative(this.ctx.config.root, spec.moduleId);
    const known = (spec: TestSpecification) => this.ctx.cache.getFileTestResults(`${spec.project.name}:${path(spec)}`)?.duration;
    // Longest first: the listed files without a time, in the list's order;
    // the other browser files without one; every file by its time; the rest.
    const rank = (spec: TestSpecification): [number, number] => {
      const duration = known(spec);
      if (duration !== undefined) return [1, duration];
      const listed = LONGEST_BROWSER_FILES.indexOf(path(spec));
      if (listed >= 0) return [3, -listed];
      return BROWSER_PROJECTS.has(spec.project.name) ? [2, 0] : [0, 0];
    };
    const sorted = await super.sort(files);
    return sorted
      .map((spec, index) => ({ spec, index, rank: rank(spec) }))
      .sort((a, b) => b.rank[0] - a.rank[0] || b.rank[1] - a.rank[1] || a.index - b.index)
      .map(({ spec }) => spec);
  }
}

export default defineConfig({
  test: {
    projects: [
      'packages/*/vitest.config.ts',
      'web/vitest.config.ts',
      'web/e2e/vitest.config.ts',
      'web/e2e/app/vitest.config.ts',
      'web/e2e/workspace/vitest.config.ts',
      'services/*/vitest.config.ts',
      'bench/vitest.config.ts',
      'desktop/tests/e2e/webdriver/vitest.config.ts',
    ],
    maxWorkers: workers,
    sequence: { sequencer: LongestFirst },
    passWithNoTests: true,
  },
});
