import { startErrorReportingIngest, type RunningErrorReportingIngest } from '@quorvane/error-reporting-service';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext } from 'playwright-core';
import { launchBrowser, type GalleryBrowser } from '../e2e/browser';
import { build } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { serveExport } from './serveExport';

const webDir = join(import.meta.dirname, '..');
let ingest: RunningErrorReportingIngest;
let site: Awaited<ReturnType<typeof serveExport>>;
let context: BrowserContext;
let outDir: string;
let chromium: GalleryBrowser;

beforeAll(async () => {
  ingest = await startErrorReportingIngest({ port: 0 });
  outDir = mkdtempSync(join(tmpdir(), 'quorvane-export-reporting-'));
  // The production export, pointed at the ingest stand-in.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NEXT_PUBLIC_SENTRY_DSN = ingest.dsn;
  try {
    await build({ configFile: join(webDir, 'vite.config.ts'), mode: 'production', logLevel: 'silent', build: { outDir } });
  } finally {
    delete process.env.NEXT_PUBLIC_SENTRY_DSN;
    process.env.NODE_ENV = nodeEnv;
  }
  site = await serveExport(outDir);
  chromium = await launchBrowser();
  context = chromium.context;
}, 120_000);

afterAll(async () => {
  await chromium?.close();
  await site?.close();
  await ingest?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

it('reports an uncaught error of the page with no patient or sign-in data from its address', async () => {
  const page = await context.newPage();
  const pageErrors: string[] = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') pageErrors.push(message.text());
  });
  await page.goto(`${site.url}/index.html?clinic_id=c1&patient_name=Zelda%20Quist&patient_sex=female&code=s3cr3tc0de&state=st4te`);
  // Whatever the page shows (a build without sign-in settings shows the error
  // page), error reporting starts when the client loads.
  await page
    .waitForFunction(() => '__SENTRY__' in window, undefined, { timeout: 10_000 })
    .catch((error: unknown) => {
      throw new Error(`error reporting did not start: ${pageErrors.join('; ') || String(error)}`);
    });

  // Session replay records from the first idle moment once the first page is
  // loaded (it then keeps its session in the tab's storage): the error comes after.
  await page.waitForFunction(() => sessionStorage.getItem('sentryReplaySession') !== null, undefined, { timeout: 15_000 });

  await page.evaluate(() => {
    setTimeout(() => {
      throw new Error(`Unhandled failure on ${window.location.href}`);
    });
  });

  const withError = await ingest.waitForEnvelope((e) => e.text.includes('Unhandled failure on'), 15_000);
  const event = withError.items.find((item) => item.header.type === 'event')!.payload as {
    environment: string;
    exception: { values: Array<{ value: string }> };
  };
  expect(event.environment).toBe('production-native-linux');
  expect(event.exception.values[0]!.value).toContain('patient_name=[Filtered]');

  // The error also sends its session replay; give it time to arrive, then check everything sent.
  await ingest.waitForEnvelope((e) => e.items.some((item) => item.header.type === 'replay_event'), 15_000);
  await page.close();
  const leaked = ingest.envelopes.filter((envelope) => /Zelda|Quist|female|s3cr3tc0de|st4te/.test(envelope.text));
  expect(leaked.map((envelope) => envelope.items.map((item) => item.header.type))).toEqual([]);
}, 60_000);
