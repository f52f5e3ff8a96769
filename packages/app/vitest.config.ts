import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { webResolveExtensions } from '../../web/resolveExtensions.ts';

export default defineConfig({
  root: import.meta.dirname,
  plugins: [react()],
  resolve: { extensions: webResolveExtensions },
  test: {
    name: 'app',
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['./src/test/setup.ts'],
    // Screens render in jsdom; on a loaded machine a whole form can take seconds.
    testTimeout: 20_000,
    expect: { poll: { timeout: 10_000 } },
  },
});
