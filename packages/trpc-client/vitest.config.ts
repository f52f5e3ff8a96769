import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'trpc-client',
    environment: 'node',
    include: ['test/**/*.test.{ts,tsx}'],
    // The wire tests start the local API server on a free loopback port.
    testTimeout: 20_000,
  },
});
