// @vitest-environment-options {"url": "http://quorvane.localhost/patient?clinic_id=c1&patient_id=p1&patient_name=Jane+Doe&patient_sex=female"}
import { startErrorReportingIngest, type RunningErrorReportingIngest } from '@quorvane/error-reporting-service';
import * as Sentry from '@sentry/react';
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { initErrorReporting } from './errorReporting';

let ingest: RunningErrorReportingIngest;

beforeAll(async () => {
  ingest = await startErrorReportingIngest({ port: 0 });
});
afterAll(async () => {
  await Sentry.close(2000);
  await ingest.close();
});

it('reports an error to the ingest without the patient in the page address', async () => {
  vi.stubEnv('NODE_ENV', 'test');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT', 'linux');
  vi.stubEnv('NEXT_PUBLIC_SENTRY_DSN', ingest.dsn);
  vi.stubEnv('QUORVANE_WEB_BUILD_ID', 'V1StGXR8_Z5jdHi6B-myT');

  expect(initErrorReporting()).toBe(true);
  Sentry.addBreadcrumb({ category: 'navigation', data: { from: '/', to: window.location.href } });
  Sentry.captureException(new Error(`Could not load ${window.location.pathname}${window.location.search}`));
  await Sentry.flush(5000);

  const envelope = await ingest.waitForEnvelope((e) => e.items.some((item) => item.header.type === 'event'));
  const event = envelope.items.find((item) => item.header.type === 'event')!.payload as {
    environment: string;
    release: string;
    request?: { url?: string };
    exception: { values: Array<{ value: string }> };
  };
  expect(event.environment).toBe('test-native-linux');
  expect(event.release).toBe('V1StGXR8_Z5jdHi6B-myT');
  expect(event.exception.values[0]!.value).toBe(
    'Could not load /patient?clinic_id=c1&patient_id=p1&patient_name=[Filtered]&patient_sex=[Filtered]',
  );
  expect(event.request?.url).toContain('patient_name=[Filtered]');
  for (const received of ingest.envelopes) {
    expect(received.text).not.toMatch(/Jane|female/);
  }
});
