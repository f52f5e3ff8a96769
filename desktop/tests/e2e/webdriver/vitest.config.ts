import { defineConfig } from 'vitest/config';
import { BROWSER_TEST_RETRIES } from '../../../../web/e2e/retries.ts';

// The clinician's main road in the desktop program itself, driven through
// WebKitGTK's WebDriver under Xvfb: the development build packaging the
// production export, the local stand-ins over HTTPS, the simulated Kestrin.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'desktop-webdriver',
    environment: 'node',
    include: ['*.desktop.test.ts'],
    retry: BROWSER_TEST_RETRIES,
    testTimeout: 420_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
