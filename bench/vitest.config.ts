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
    testTimeout: 120_000,
  },
});
