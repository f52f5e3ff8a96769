import { defineConfig } from 'vitest/config';

// Sign-in in the desktop program itself (WebKitGTK under Xvfb): the packaged
// production export of build/dev against the local stand-ins over HTTPS.
export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'desktop-sign-in',
    environment: 'node',
    include: ['*.desktop.test.ts'],
    testTimeout: 240_000,
    hookTimeout: 60_000,
  },
});
