import { defineConfig } from 'vitest/config';

// Each workspace package that has tests carries its own vitest.config.ts;
// this root file only gathers them so one `vitest run` covers everything.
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
    passWithNoTests: true,
  },
});
