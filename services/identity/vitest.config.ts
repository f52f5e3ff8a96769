import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'identity',
    environment: 'node',
    include: ['test/**/*.test.ts'],
    globalSetup: ['../../web/e2e/sharedChromium.setup'],
  },
});
