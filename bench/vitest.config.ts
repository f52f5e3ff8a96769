import { defineConfig } from 'vitest/config';
import { BROWSER_TEST_RETRIES } from '../web/e2e/retries.ts';

// Benchmarks of the web code: each folder's *.test.ts runs its benchmark once
// and prints the figures; none of them fails on a timing.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'bench',
    environment: 'node',
    include: ['*/**/*.test.ts'],
    globalSetup: ['../web/e2e/sharedChromium.setup.ts'],
    retry: BROWSER_TEST_RETRIES,
    testTimeout: 120_000,
  },
});
