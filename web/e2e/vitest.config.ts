import { defineConfig } from 'vitest/config';

// Browser tests of the UI kit: they build the test-only gallery page, serve it
// on loopback and drive Debian's Chromium with playwright-core. The page is
// static, so the files run side by side.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'e2e',
    environment: 'node',
    include: ['**/*.e2e.test.ts'],
    globalSetup: ['./sharedChromium.setup.ts', './globalSetup.ts'],
    // A browser's timing on a shared machine is not the product's: a test that
    // fails runs once more, and the test command names every test that passed
    // only then, so no such failure goes unseen.
    retry: 1,
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // A browser on a loaded machine can take longer than a second to show a change.
    expect: { poll: { timeout: 10_000 } },
  },
});
