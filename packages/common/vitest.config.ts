import { defineConfig } from 'vitest/config';

// Times are compared as UTC calendar dates, so the zone is pinned for every run.
process.env.TZ = 'UTC';

export default defineConfig({
  root: import.meta.dirname,
  test: {
    name: 'common',
    environment: 'node',
    include: ['src/**/*.test.ts'],
    env: { TZ: 'UTC' },
  },
});
