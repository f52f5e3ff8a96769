import { defineConfig } from 'vitest/config';

// The clinician's main road in the desktop program itself, driven through
// WebKitGTK's WebDriver under Xvfb: the development build packaging the
// production export, the local stand-ins over HTTPS, the simulated Kestrin.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'desktop-webdriver',
    environment: 'node',
    include: ['*.desktop.test.ts'],
    // A browser's timing on a shared machine is not the product's: a test that
    // fails runs once more, and the test command names every test that passed
    // only then, so no such failure goes unseen.
    retry: 1,
    testTimeout: 420_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
