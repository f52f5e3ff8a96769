import { defineConfig } from 'vitest/config';
import { BROWSER_TEST_RETRIES } from '../retries.ts';

// The scan-session workspace in the desktop build's production export, driven
// in Debian's Chromium against the real stand-ins, with the page side of the
// desktop shell replaced by a fake Kestrin that plays a scan's progress. The
// files run side by side, each with services of its own on free ports.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'workspace-e2e',
    environment: 'node',
    include: ['*.workspace.test.ts'],
    globalSetup: ['./globalSetup.ts'],
    setupFiles: ['./fileStandIns.ts'],
    retry: BROWSER_TEST_RETRIES,
    testTimeout: 120_000,
    hookTimeout: 180_000,
    // A browser on a loaded machine can take longer than a second to show a change.
    expect: { poll: { timeout: 10_000 } },
  },
});
