import { defineConfig } from 'vitest/config';

// End-to-end tests of the application's screens: the production export and
// the real local stand-ins, driven in Debian's Chromium with playwright-core.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'app-e2e',
    environment: 'node',
    include: ['*.app.test.ts'],
    globalSetup: ['../sharedChromium.setup.ts', './globalSetup.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
