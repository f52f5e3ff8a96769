import { defineConfig } from 'vitest/config';
import { BROWSER_TEST_RETRIES } from '../retries.ts';

// End-to-end tests of the application's screens: the production export and
// the real local stand-ins, driven in Debian's Chromium with playwright-core.
// The files run side by side: each has stand-ins of its own on free ports.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'app-e2e',
    environment: 'node',
    include: ['*.app.test.ts'],
    globalSetup: ['../sharedChromium.setup.ts', './globalSetup.ts'],
    setupFiles: ['./fileStandIns.ts'],
    // The longest walks (a whole wizard) run beside other files: on a small machine they share its cores.
    retry: BROWSER_TEST_RETRIES,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // A browser on a loaded machine can take longer than a second to show a change.
    expect: { poll: { timeout: 10_000 } },
  },
});
