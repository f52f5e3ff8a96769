import { defineConfig } from 'vitest/config';
import { BROWSER_TEST_RETRIES } from './retries.ts';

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
    retry: BROWSER_TEST_RETRIES,
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // A browser on a loaded machine can take longer than a second to show a change.
    expect: { poll: { timeout: 10_000 } },
  },
});
