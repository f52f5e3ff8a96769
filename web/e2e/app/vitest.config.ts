import { defineConfig } from 'vitest/config';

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
    // A browser's timing on a shared machine is not the product's: a test that
    // fails runs once more, and the test command names every test that passed
    // only then, so no such failure goes unseen.
    retry: 1,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // A browser on a loaded machine can take longer than a second to show a change.
    expect: { poll: { timeout: 10_000 } },
  },
});
