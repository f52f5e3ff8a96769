import * as Sentry from '@sentry/react';
import { afterAll, expect, it, vi } from 'vitest';
import { initErrorReporting, startTracingAndReplay, TRACING_AND_REPLAY_MARK } from './errorReporting';

afterAll(async () => {
  await Sentry.close(100);
});

it('starts reporting at once, and page-load tracing and session replay only when asked, each once', async () => {
  vi.stubEnv('NODE_ENV', 'production');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  vi.stubEnv('NEXT_PUBLIC_SENTRY_DSN', 'https://0123456789abcdef0123456789abcdef@127.0.0.1:9/1');
  vi.stubEnv('QUORVANE_WEB_BUILD_ID', 'V1StGXR8_Z5jdHi6B-myT');

  expect(initErrorReporting()).toBe(true);
  const client = Sentry.getClient();
  expect(client).toBeDefined();
  // Uncaught errors are caught from the start; the SDK's other default parts follow, each in a task of its own.
  expect(client!.getIntegrationByName('GlobalHandlers')).toBeDefined();
  await vi.waitFor(() => {
    for (const name of ['BrowserApiErrors', 'Breadcrumbs', 'Console', 'BrowserSession', 'LinkedErrors', 'Dedupe', 'HttpContext']) {
      expect(client!.getIntegrationByName(name), name).toBeDefined();
    }
  });
  // Nothing of tracing or replay until the first page is loaded and the page says so.
  await new Promise((resolve) => setTimeout(resolve, 100));
  expect(client!.getIntegrationByName('BrowserTracing')).toBeUndefined();
  expect(client!.getIntegrationByName('Replay')).toBeUndefined();

  const started = startTracingAndReplay();
  expect(startTracingAndReplay()).toBe(started);
  await started;
  expect(client!.getIntegrationByName('BrowserTracing')).toBeDefined();
  expect(client!.getIntegrationByName('Replay')).toBeDefined();
  expect(performance.getEntriesByName(TRACING_AND_REPLAY_MARK)).toHaveLength(1);
  expect(client!.getOptions()).toMatchObject({ replaysOnErrorSampleRate: 1, replaysSessionSampleRate: 0.1 });
});
