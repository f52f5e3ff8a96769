import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, type GalleryBrowser } from '../../../web/e2e/browser';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { API_SCOPES, DEFAULT_CLIENT_ID, startIdentityServer, type RunningIdentityServer } from '../src';

// The identity provider driven by the real single-page-application SDK in
// headless Chromium: redirect sign-in, hidden-frame token renewal, a session
// restored on reload, and sign-out to the return page.

const AUDIENCE = 'https://localhost';
const sdkSource = readFileSync(
  createRequire(import.meta.url).resolve('@auth0/auth0-spa-js/dist/auth0-spa-js.production.js'),
  'utf8',
);

function appPage(domain: string, appOrigin: string): string {
  const settings = {
    domain,
    clientId: DEFAULT_CLIENT_ID,
    authorizationParams: {
      redirect_uri: `${appOrigin}/auth/authorize`,
      audience: AUDIENCE,
      scope: ['openid', 'profile', 'email', ...API_SCOPES].join(' '),
    },
  };
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><script src="/sdk.js"></script></head><body>
<script>
  window.ready = (async () => {
    const client = await auth0.createAuth0Client(${JSON.stringify(settings)});
    window.client = client;
    const query = new URLSearchParams(location.search);
    if ((query.has('code') || query.has('error')) && query.has('state')) {
      await client.handleRedirectCallback(location.href);
      history.replaceState({}, '', location.pathname);
    }
    return client.isAuthenticated();
  })();
</script></body></html>`;
}

let identity: RunningIdentityServer;
let app: Server;
let appOrigin: string;
let browser: Browser;
let chromiumInstance: GalleryBrowser | undefined;

beforeAll(async () => {
  app = createServer();
  await new Promise<void>((resolve) => app.listen(0, '127.0.0.1', resolve));
  appOrigin = `http://localhost:${(app.address() as AddressInfo).port}`;
  identity = await startIdentityServer({
    port: 0,
    audience: AUDIENCE,
    redirectUris: [`${appOrigin}/auth/authorize`],
    logoutUrls: [`${appOrigin}/index.html`],
  });
  app.on('request', (request, response) => {
    if (request.url === '/sdk.js') {
      response.writeHead(200, { 'content-type': 'text/javascript' });
      response.end(sdkSource);
      return;
    }
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end(appPage(identity.origin, appOrigin));
  });
  // The run's shared Chromium; each test opens a fresh context in it.
  chromiumInstance = await launchBrowser();
  browser = chromiumInstance.browser;
}, 60_000);

afterAll(async () => {
  await chromiumInstance?.close();
  await identity?.close();
  await new Promise((resolve) => app?.close(resolve));
});

const ready = (page: Page) => page.evaluate(() => (window as unknown as { ready: Promise<boolean> }).ready);

function scopeOf(token: string): string[] {
  const payload = JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8')) as { scope?: string };
  return (payload.scope ?? '').split(' ');
}

describe('identity provider with the single-page-application SDK', () => {
  it('signs in by redirect, renews tokens silently, survives a reload and signs out', async () => {
    const page = await (await browser.newContext()).newPage();
    await page.goto(`${appOrigin}/index.html`);
    expect(await ready(page)).toBe(false);

    await Promise.all([
      page.waitForURL(/\/interaction\//),
      page.evaluate(() =>
        (window as unknown as { client: { loginWithRedirect(o: object): Promise<void> } }).client.loginWithRedirect({
          authorizationParams: { screen_hint: 'login' },
        }),
      ),
    ]);
    expect(await page.locator('h1').textContent()).toBe('Sign in to Quorvane');
    await Promise.all([page.waitForURL(`${appOrigin}/auth/authorize?**`), page.getByRole('button', { name: /Ada Administrator/ }).click()]);
    expect(await ready(page)).toBe(true);

    const signedIn = await page.evaluate(async () => {
      const client = (window as unknown as { client: Record<string, (o?: object) => Promise<unknown>> }).client;
      const claims = (await client.getIdTokenClaims()) as Record<string, unknown>;
      const renewed = await client.getTokenSilently({
        cacheMode: 'off',
        authorizationParams: { scope: 'list:inference_models' },
      });
      return { roles: claims['quorvane/globalRoles'], email: claims.email, renewed: renewed as string, path: location.pathname };
    });
    expect(signedIn).toMatchObject({ roles: ['Quorvane Admin'], email: 'ada.administrator@quorvane.test', path: '/auth/authorize' });
    expect(scopeOf(signedIn.renewed)).toContain('list:inference_models');

    await page.reload();
    expect(await ready(page)).toBe(true);

    await Promise.all([
      page.waitForURL(`${appOrigin}/index.html`),
      page.evaluate(() =>
        (window as unknown as { client: { logout(o: object): Promise<void> } }).client.logout({
          logoutParams: { returnTo: `${location.origin}/index.html` },
        }),
      ),
    ]);
    expect(await ready(page)).toBe(false);
  }, 60_000);
});
