import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'legacy-app-xlsx-converter',
    include: ['test/**/*.test.ts'],
  },
});
