import type { Page } from 'playwright-core';
import { afterEach, expect, it } from 'vitest';
import { PRODUCTION_HOSTS } from './fixtures.ts';
import { APP, launchAppBrowser, type AppBrowser } from './harness.ts';

let browser: AppBrowser | undefined;
afterEach(async () => {
  await browser?.close();
  browser = undefined;
});

/**
 * Holds the pages' own chunks while the gate is shut: the page's code is "on
 * its way" until the test lets it through. Start-up's code (React, the router,
 * the provider stack) is the root's own and passes.
 */
async function gatePageCode(page: Page): Promise<{ hold: () => void; release: () => void }> {
  let gate = Promise.resolve();
  let open = () => {};
  await page.route(
    (url) => url.pathname.startsWith('/static/pages/') && url.pathname.endsWith('.js'),
    async (route) => {
      await gate;
      await route.fallback();
    },
  );
  return {
    hold: () => {
      gate = new Promise((resolve) => (open = resolve));
    },
    release: () => open(),
  };
}

it('shows the loading page while a page\'s code arrives, on a full load and on navigation', async () => {
  browser = await launchAppBrowser();
  const page = await browser.context.newPage();
  const warnings: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'warning' || message.type() === 'error') warnings.push(message.text());
  });

  const pageCode = await gatePageCode(page);
  pageCode.hold();
  await page.goto(`${APP}/404`, { waitUntil: 'commit' });
  await page.getByRole('progressbar').waitFor();
  expect(await page.getByText('This page could not be found.').count()).toBe(0);
  pageCode.release();
  await page.getByText('This page could not be found.').waitFor();
  expect(await page.getByRole('progressbar').count()).toBe(0);

  pageCode.hold();
  await page.evaluate(() => {
    window.history.pushState({}, '', '/');
    window.dispatchEvent(new PopStateEvent('popstate'));
  });
  await page.getByRole('progressbar').waitFor();
  pageCode.release();
  await page.getByRole('button', { name: 'Log in' }).waitFor();

  expect(warnings.filter((text) => /HydrateFallback|hydrateFallbackElement/.test(text))).toEqual([]);
});

// The landing page arrives drawn in its HTML: no loading page before it, and
// a press on its button before the page's code is there is not lost.
it("draws the landing page while its code arrives, and a press on Log in made then signs in once the code is there", async () => {
  browser = await launchAppBrowser();
  const page = await browser.context.newPage();
  const pageCode = await gatePageCode(page);
  pageCode.hold();
  await page.goto(`${APP}/`, { waitUntil: 'commit' });
  await page.getByRole('button', { name: 'Sign up' }).waitFor();
  expect(await page.getByRole('progressbar').count()).toBe(0);
  await page.getByRole('button', { name: 'Log in' }).click();
  await page.waitForTimeout(500);
  expect(page.url()).toBe(`${APP}/`);
  expect(await page.getByRole('button', { name: 'Log in' }).count()).toBe(1);
  pageCode.release();
  await page.waitForURL(`${PRODUCTION_HOSTS.identity}/**`);
});

// The application's code that fails to load leaves no dead landing page: the
// window says what went wrong and offers to reload, which fetches it again.
it.each([
  ['the application\'s code that start-up imports', (path: string) => /^\/static\/app-[\w-]+\.js$/.test(path)],
  ['the page\'s own start-up script', (path: string) => /^\/static\/index-[\w-]+\.js$/.test(path)],
])('shows an error with Reload in place of the drawn landing page when %s fails to load', async (_, failing) => {
  browser = await launchAppBrowser();
  const page = await browser.context.newPage();
  let fail = true;
  await page.route(
    (url) => fail && failing(url.pathname),
    (route) => route.abort('connectionrefused'),
  );
  await page.setViewportSize({ width: 800, height: 600 });
  await page.goto(`${APP}/`);
  const alert = page.getByRole('alert').filter({ hasText: 'Quorvane could not start' });
  await alert.waitFor();
  expect(await page.getByRole('button', { name: 'Log in' }).count()).toBe(0);
  const reload = alert.getByRole('button', { name: 'Reload' });
  expect(await reload.evaluate((button) => button === document.activeElement)).toBe(true);
  const folder = process.env.QUORVANE_SCREENSHOT_DIR;
  if (folder) {
    for (const [width, height] of [[1366, 768], [800, 600]] as const) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: `${folder}/start-failure-${width}x${height}.png` });
    }
  }
  fail = false;
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Log in' }).waitFor();
  expect(await alert.count()).toBe(0);
});
