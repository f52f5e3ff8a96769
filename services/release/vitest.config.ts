import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'release-service',
    environment: 'node',
    include: ['test/**/*.test.ts'],
  },
});
