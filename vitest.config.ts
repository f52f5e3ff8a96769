import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Each workspace package that has tests carries its own vitest.config.ts;
// this root file only gathers them so one `vitest run` covers everything.
//
// Every project but the desktop's runs its files side by side in one pool.
// A browser test's worker mostly waits for Chromium, whose work is counted
// apart, so the pool has one worker per core this process may use (at least
// two; QUORVANE_TEST_WORKERS overrides it). The desktop WebDriver files hold
// fixed ports and run one at a time, after the others, unless the test
// command runs them in a process of their own beside this one.
const workers = Number(process.env.QUORVANE_TEST_WORKERS) || Math.max(2, availableParallelism());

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
    passWithNoTests: true,
  },
});
