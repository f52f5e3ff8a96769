import { defineConfig } from 'vitest/config';

// Benchmarks of the web code: each folder's *.test.ts runs its benchmark once
// and prints the figures; none of them fails on a timing.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'bench',
    environment: 'node',
    include: ['*/**/*.test.ts'],
    globalSetup: ['../web/e2e/sharedChromium.setup.ts'],
    // A browser's timing on a shared machine is not the product's: a test that
    // fails runs once more, and the test command names every test that passed
    // only then, so no such failure goes unseen.
    retry: 1,
    testTimeout: 120_000,
  },
});
