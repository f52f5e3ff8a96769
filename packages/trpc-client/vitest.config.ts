import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    name: 'trpc-client',
    root: import.meta.dirname,
    include: ['test/**/*.test.{ts,tsx}'],
    environment: 'node',
  },
});
