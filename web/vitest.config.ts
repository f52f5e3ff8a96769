import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { webResolveExtensions } from './resolveExtensions.ts';

export default defineConfig({
  root: import.meta.dirname,
  plugins: [react()],
  resolve: { extensions: webResolveExtensions },
  test: {
    name: 'web',
    environment: 'node',
    include: ['src/**/*.test.{ts,tsx}', '*.test.ts', 'browser/**/*.test.ts', 'body_model/**/*.test.ts'],
    globalSetup: ['./e2e/sharedChromium.setup.ts'],
    testTimeout: 30_000,
  },
});
