import * as Sentry from '@sentry/react';
import { afterAll, expect, it, vi } from 'vitest';
import { initErrorReporting } from './errorReporting';

afterAll(async () => {
  await Sentry.close(100);
});

it('starts reporting at once and adds page-load tracing and session replay once their code has arrived', async () => {
  vi.stubEnv('NODE_ENV', 'production');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  vi.stubEnv('NEXT_PUBLIC_SENTRY_DSN', 'https://0123456789abcdef0123456789abcdef@127.0.0.1:9/1');
  vi.stubEnv('QUORVANE_WEB_BUILD_ID', 'V1StGXR8_Z5jdHi6B-myT');

  expect(initErrorReporting()).toBe(true);
  const client = Sentry.getClient();
  expect(client).toBeDefined();
  await vi.waitFor(() => {
    expect(client!.getIntegrationByName('BrowserTracing')).toBeDefined();
    expect(client!.getIntegrationByName('Replay')).toBeDefined();
  });
  expect(client!.getOptions()).toMatchObject({ replaysOnErrorSampleRate: 1, replaysSessionSampleRate: 0.1 });
});
