import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'api-service',
    environment: 'node',
    include: ['test/**/*.test.ts'],
    // Every file starts its own server on a free loopback port.
    testTimeout: 20_000,
  },
});
