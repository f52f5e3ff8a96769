import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext, Download, Locator, Page, Route } from 'playwright-core';
import { afterEach, inject } from 'vitest';
import { launchBrowser } from '../browser.ts';
import { PRODUCTION_HOSTS, seedFixtures } from './fixtures.ts';
import { startServices, type Services } from './standIns.ts';

export const APP = PRODUCTION_HOSTS.app;

let services: Services | undefined;

/**
 * Starts this test file's own stand-in services, seeded with the fixtures
 * (fileStandIns.ts, before the file's own set-up); returns their teardown.
 */
export async function startFileServices(): Promise<() => Promise<void>> {
  services = await startServices({
    appOrigin: PRODUCTION_HOSTS.app,
    redirectUris: [`${PRODUCTION_HOSTS.app}/auth/authorize`],
    logoutUrls: [PRODUCTION_HOSTS.app],
    seed: seedFixtures(Date.now()),
    inference: true,
  });
  const started = services;
  return async () => {
    services = undefined;
    await started.close();
  };
}

/** Where this test file's stand-in for a service listens. */
export function standIn(name: 'identityUrl' | 'apiUrl' | 'inferenceUrl'): string {
  const url = services?.[name];
  if (url === undefined) throw new Error(`the test file's ${name} stand-in is not running (fileStandIns.ts starts it)`);
  return url;
}

/** This test file's API server's store: records written straight into its database bypass every rule. */
export function apiStore(): Services['apiStore'] {
  if (services === undefined) throw new Error("the test file's API stand-in is not running (fileStandIns.ts starts it)");
  return services.apiStore;
}

/**
 * The browser only ever sees the production host names; each is answered by
 * the loopback server standing in for it. The identity provider's cookies live
 * in the context's own jar, which the forwarded requests share.
 */
function loopbackFor(origin: string): string | undefined {
  if (origin === PRODUCTION_HOSTS.app) return inject('exportUrl');
  if (origin === PRODUCTION_HOSTS.identity) return standIn('identityUrl');
  if (origin === PRODUCTION_HOSTS.api) return standIn('apiUrl');
  if (origin === PRODUCTION_HOSTS.inference) return standIn('inferenceUrl');
  return undefined;
}

const MAX_HOPS = 10;

/**
 * A route handler that answers each origin from the loopback server standing
 * in for it. Redirects within one stand-in are followed here; the browser is
 * handed the final page, or a redirect that leaves for another host (the
 * identity provider's answer to the application). Chromium does not always
 * send a redirect it was handed back through the interception. The API's
 * answers allow the page's origin, as the real server's do.
 */
export function forwarder(loopbackFor: (origin: string) => string | undefined, pageOrigin: string): (route: Route) => Promise<void> {
  const forward = async (route: Route): Promise<void> => {
    const request = route.request();
    let url = new URL(request.url());
    const origin = url.origin;
    const target = loopbackFor(origin);
    if (target === undefined) {
      await route.abort('addressunreachable');
      return;
    }
    let response = await route.fetch({ url: `${target}${url.pathname}${url.search}`, maxRedirects: 0 });
    for (let hop = 0; hop < MAX_HOPS && response.status() >= 300 && response.status() < 400; hop++) {
      const location = response.headers()['location'];
      if (location === undefined) break;
      const next = new URL(location, url);
      if (next.origin !== origin && next.origin !== target) break;
      url = new URL(`${origin}${next.pathname}${next.search}`);
      response = await route.fetch({ url: `${target}${next.pathname}${next.search}`, method: 'GET', postData: undefined, maxRedirects: 0 });
    }
    const headers = response.headers();
    if (origin === PRODUCTION_HOSTS.api) headers['access-control-allow-origin'] = pageOrigin;
    await route.fulfill({ response, headers });
  };
  return (route) => forward(route).catch((error: unknown) => unforwarded(route, error));
}

/**
 * A request whose page closed while it was forwarded needs no answer; any
 * other failure fails the request in the page, where its test sees it.
 */
async function unforwarded(route: Route, error: unknown): Promise<void> {
  const message = error instanceof Error ? error.message : String(error);
  if (/has been (closed|disposed)|Target page/.test(message)) return;
  console.error(`[harness] could not forward ${route.request().url()}: ${message}`);
  await route.abort('failed').catch(() => undefined);
}

export interface AppBrowser {
  context: BrowserContext;
  close(): Promise<void>;
}

/**
 * Debian's Chromium whose every request goes to the loopback stand-ins; `own`
 * for a Chromium of the caller's own rather than the run's shared one (see
 * launchBrowser).
 */
export async function launchAppBrowser({ own = false } = {}): Promise<AppBrowser> {
  const { context, close } = await launchBrowser({ own });
  await context.route(() => true, forwarder(loopbackFor, APP));
  return { context, close };
}

/** A page whose HTTP cache is off, so each load fetches and compiles every script afresh. */
export async function coldPage(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  return page;
}

export async function openPage(context: BrowserContext, path = '/'): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('[page error]', error.message));
  await page.goto(`${APP}${path}`);
  return page;
}

/** The landing page's "Log in", then the fixture user's button on the identity provider's page. */
export async function signInFromLanding(page: Page, userName: string): Promise<void> {
  await page.goto(`${APP}/`);
  await page.getByRole('button', { name: 'Log in' }).click();
  await page.waitForURL(`${PRODUCTION_HOSTS.identity}/**`);
  await page.getByRole('button', { name: new RegExp(userName) }).click();
}

/**
 * For a test file's top level: a function that opens a browser of its own,
 * signs `user` in from the landing page and waits for `landing` (a path of the
 * app, or a pattern of the whole address). Every browser it opened is closed
 * after its test.
 */
export function signedInPages(): (user: string, landing: string | RegExp) => Promise<Page> {
  const browsers: AppBrowser[] = [];
  afterEach(async () => {
    await Promise.all(browsers.splice(0).map((browser) => browser.close()));
  });
  return async (user, landing) => {
    const browser = await launchAppBrowser();
    browsers.push(browser);
    const page = await openPage(browser.context);
    await signInFromLanding(page, user);
    await page.waitForURL(typeof landing === 'string' ? `${APP}${landing}` : landing);
    return page;
  };
}

/** In-app navigation, as a link would do it: a reload would first restore the session at the provider. */
export async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    window.history.pushState({}, '', target);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export function toast(page: Page, text: string | RegExp) {
  return page.getByRole('status').filter({ hasText: text });
}

/**
 * What `shown` matches from now on: whatever it matches now is marked and left
 * out. A toast lasts 5 s, so an earlier one with the same text may still show,
 * or go, while the one a press brings comes.
 */
export async function shownFromNow(shown: Locator): Promise<Locator> {
  await shown.evaluateAll((elements) => elements.forEach((element) => element.setAttribute('data-earlier', '')));
  return shown.and(shown.page().locator(':not([data-earlier])'));
}

export interface LoggedRequest {
  method: string;
  paths: string[];
  url: string;
  tokenScopes: string[] | null;
}

export async function apiRequests(): Promise<LoggedRequest[]> {
  const response = await fetch(`${standIn('apiUrl')}/__test/requests`);
  return (await response.json()) as LoggedRequest[];
}

export async function clearApiRequests(): Promise<void> {
  await fetch(`${standIn('apiUrl')}/__test/requests`, { method: 'DELETE', headers: { 'content-type': 'application/json' } });
}

/** Makes the API server fail the named procedures (an empty table clears them). */
export async function setApiFaults(faults: Record<string, { error: { code: string; message: string } }>): Promise<void> {
  const response = await fetch(`${standIn('apiUrl')}/__test/faults`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(faults),
  });
  if (!response.ok) throw new Error(`setting API faults failed: ${await response.text()}`);
}

/**
 * Puts the API server's records back as the set-up seeded them, for tests
 * whose changes (a clinic the administrator now owns) would change where a
 * later sign-in lands.
 */
export async function restoreApiRecords(): Promise<void> {
  const apiUrl = standIn('apiUrl');
  const reset = await fetch(`${apiUrl}/__test/reset`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' });
  if (!reset.ok) throw new Error(`resetting the API server failed: ${await reset.text()}`);
  const seeded = await fetch(`${apiUrl}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(seedFixtures(Date.now())),
  });
  if (!seeded.ok) throw new Error(`seeding the API server failed: ${await seeded.text()}`);
}

export interface LoggedInferenceRequest {
  method: string;
  path: string;
  status: number;
  model?: string;
}

/** What the inference stand-in has answered since the log was last cleared. */
export async function inferenceRequests(): Promise<LoggedInferenceRequest[]> {
  return (await fetch(`${standIn('inferenceUrl')}/_control/requests`)).json() as Promise<LoggedInferenceRequest[]>;
}

export async function clearInferenceRequests(): Promise<void> {
  await fetch(`${standIn('inferenceUrl')}/_control/requests`, { method: 'DELETE', headers: { 'content-type': 'application/json' } });
}

/** Makes both inference endpoints fail in the named way ('' answers normally again). */
export async function setInferenceFailure(mode: '' | 'server-error' | 'unauthorized' | 'age-as-text'): Promise<void> {
  const response = await fetch(`${standIn('inferenceUrl')}/_control/failure`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ failure: mode === '' ? null : mode }),
  });
  if (!response.ok) throw new Error(`setting the inference failure failed: ${await response.text()}`);
}

/**
 * Where a download landed, saved to a file of its own: the browser may run in
 * another process (the run's shared Chromium), where its own path is not ours.
 */
export async function savedDownload(download: Download): Promise<string> {
  const file = join(mkdtempSync(join(tmpdir(), 'quorvane-download-')), download.suggestedFilename());
  await download.saveAs(file);
  return file;
}
