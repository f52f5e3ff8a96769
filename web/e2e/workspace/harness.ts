import type { BrowserContext, Page } from 'playwright-core';
import { inject } from 'vitest';
import { launchBrowser } from '../browser.ts';
import { PRODUCTION_HOSTS } from '../app/fixtures.ts';
import { forwarder } from '../app/harness.ts';
import type { Services } from '../app/standIns.ts';
import { startWorkspaceServices } from './globalSetup.ts';
import { fakeShellScript, type FakeKestrinSettings, type FakeShellState } from './fakeShell.ts';
import { DESKTOP_ORIGIN } from './fixtures.ts';

export interface StandInUrls {
  exportUrl: string;
  identityUrl: string;
  apiUrl: string;
}

let services: Services | undefined;

/** Starts this test file's own services (fileStandIns.ts); returns their teardown. */
export async function startFileServices(): Promise<() => Promise<void>> {
  services = await startWorkspaceServices();
  const started = services;
  return async () => {
    services = undefined;
    await started.close();
  };
}

/** The shared desktop export and this test file's own services. */
export function standInUrls(): StandInUrls {
  if (!services) throw new Error("the test file's stand-in services are not running (fileStandIns.ts starts them)");
  return { exportUrl: inject('desktopExportUrl'), identityUrl: services.identityUrl, apiUrl: services.apiUrl };
}

/** Answers the desktop origin and the production host names from the loopback stand-ins. */
function forwarderFor(urls: StandInUrls) {
  const loopbackFor = (origin: string): string | undefined =>
    ({ [DESKTOP_ORIGIN]: urls.exportUrl, [PRODUCTION_HOSTS.identity]: urls.identityUrl, [PRODUCTION_HOSTS.api]: urls.apiUrl })[origin];
  return forwarder(loopbackFor, DESKTOP_ORIGIN);
}

export interface WorkspaceBrowser {
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

/** Chromium showing the desktop export with the fake shell, every request answered by the stand-ins. */
export async function launchWorkspaceBrowser(
  urls: StandInUrls,
  kestrin: FakeKestrinSettings = { sampleDelayMs: 2 },
  viewport = { width: 1280, height: 800 },
): Promise<WorkspaceBrowser> {
  const { context, close } = await launchBrowser();
  await context.route(() => true, forwarderFor(urls));
  await context.addInitScript(fakeShellScript(kestrin));
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  page.on('pageerror', (error) => console.error('[page error]', error.message));
  return { context, page, close };
}

/** The sign-in page starts the hosted sign-in at once; the fixture user's button signs in. */
export async function signIn(page: Page, userName: string): Promise<void> {
  await page.goto(`${DESKTOP_ORIGIN}/auth/login`);
  await page.waitForURL(`${PRODUCTION_HOSTS.identity}/**`, { timeout: 60_000 });
  await page.getByRole('button', { name: new RegExp(userName) }).click();
  await page.waitForURL((url) => url.origin === DESKTOP_ORIGIN && !url.pathname.startsWith('/auth/'), { timeout: 30_000 });
}

/** In-app navigation, as a link does it (a reload would first restore the session at the provider). */
export async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    window.history.pushState({}, '', target);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export function fakeShell(page: Page): Promise<FakeShellState> {
  return page.evaluate(() => structuredClone(window.__FAKE_KESTRIN__!));
}

export async function setFakeKestrin(page: Page, settings: Partial<FakeKestrinSettings>): Promise<void> {
  await page.evaluate((next) => Object.assign(window.__FAKE_KESTRIN__!, next), settings);
}

export function toast(page: Page, text: string | RegExp) {
  return page.getByRole('status').filter({ hasText: text });
}

export async function seed(apiUrl: string, records: Record<string, unknown>): Promise<void> {
  const response = await fetch(`${apiUrl}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(records),
  });
  if (!response.ok) throw new Error(`seeding the API server failed: ${await response.text()}`);
}
