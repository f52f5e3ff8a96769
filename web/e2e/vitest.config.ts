import { defineConfig } from 'vitest/config';

// Browser tests of the UI kit: they build the test-only gallery page, serve it
// on loopback and drive Debian's Chromium with playwright-core.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'e2e',
    environment: 'node',
    include: ['**/*.e2e.test.ts'],
    globalSetup: ['./sharedChromium.setup.ts', './globalSetup.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
