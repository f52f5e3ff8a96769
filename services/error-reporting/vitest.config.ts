import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'error-reporting-service',
    environment: 'node',
    include: ['test/**/*.test.ts'],
  },
});
