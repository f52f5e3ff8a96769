import type { Locator, Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { fixedColourPairsReport, quietAnimations, screenFaults } from '../accessibilityChecks.ts';
import { windowFitFaults } from '../windowFit.ts';
import { CLINICS, DESKTOP_ORIGIN, patientId } from './fixtures.ts';
import { goInApp, launchWorkspaceBrowser, seed, signIn, standInUrls, type WorkspaceBrowser } from './harness.ts';
import { defaultWorkspaceProfile, loadSessionHref, newSession } from './workspaceRecords.ts';

// The screens only the desktop program shows, while the device scans: the
// single scan and the workspace with a scan running, checked as the sweep of
// the web screens checks every other screen.

const urls = standInUrls;

let browser: WorkspaceBrowser | undefined;
afterEach(async () => {
  await browser?.close();
  browser = undefined;
  for (const line of fixedColourPairsReport()) console.log(`[accessibility] ${line}`);
});

const VIEWPORTS = { wide: { width: 1280, height: 800 }, narrow: { width: 800, height: 600 } };

async function clinician(viewport: { width: number; height: number }, sampleDelayMs: number, failNext?: string): Promise<Page> {
  browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs, ...(failNext !== undefined && { failNext }) }, viewport);
  await signIn(browser.page, 'Colin Clinician');
  return browser.page;
}

/** At the desktop window's own size, every control and word is usable (see windowFit.ts). */
async function fitsTheWindow(page: Page, width: string, screen: string): Promise<void> {
  if (width !== 'narrow') return;
  await quietAnimations(page);
  expect(await windowFitFaults(page), `what the 800 x 600 window costs ${screen}`).toEqual([]);
  const folder = process.env.QUORVANE_SCREENSHOTS;
  if (folder) await page.screenshot({ path: `${folder}/desktop-${width}-${screen.replace(/[^\w.-]+/g, '-')}.png`, fullPage: true });
}

/** Whether the element is drawn wholly inside the window as it is scrolled. */
async function withinWindow(page: Page, element: Locator): Promise<boolean> {
  const box = await element.boundingBox();
  const window = page.viewportSize()!;
  return box !== null && box.y >= 0 && box.y + box.height <= window.height;
}

const singleScan = `/usb_scan?clinic_id=${CLINICS.riverside}&patient_id=${patientId(1)}`;

describe.each(Object.entries(VIEWPORTS))('desktop-only screens, %s', (width, viewport) => {
  it('the single scan while it runs', async () => {
    // Slow enough that the scan is still running while the screen is checked.
    const page = await clinician(viewport, 400);
    await goInApp(page, singleScan);
    await page.getByRole('heading', { name: 'Scanning...' }).waitFor();
    await fitsTheWindow(page, width, 'single scan, scanning');
    expect(await screenFaults(page, `single scan, scanning (${width})`)).toEqual({});
  });

  it('the single scan when the device fails', async () => {
    const page = await clinician(viewport, 0, 'Kestrin device not found');
    await goInApp(page, singleScan);
    await page.getByRole('heading', { name: 'Scan failed' }).waitFor();
    await fitsTheWindow(page, width, 'single scan, failed');
    expect(await screenFaults(page, `single scan, failed (${width})`)).toEqual({});
  });

  it('the workspace while a scan runs', async () => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const page = await clinician(viewport, 200);
    await goInApp(page, loadSessionHref(session));
    await page.waitForURL(`${DESKTOP_ORIGIN}/scan_session?**`, { timeout: 30_000 });
    const start = page.getByRole('button', { name: 'Start Scanning' });
    await start.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Pause Scanning' }).waitFor();
    await page.getByRole('progressbar', { name: 'Scan progress' }).waitFor();
    await fitsTheWindow(page, width, 'workspace, scanning');
    // Scrolled to the foot of the workspace, the page keeps the scan's progress at the top of the window.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    expect(await page.evaluate(() => window.scrollY), 'the workspace is taller than the window').toBeGreaterThan(0);
    for (const shown of [page.getByText('Scanning:', { exact: true }), page.getByRole('progressbar', { name: 'Scan progress' })]) {
      expect(await withinWindow(page, shown)).toBe(true);
    }
    await page.evaluate(() => window.scrollTo(0, 0));
    expect(await screenFaults(page, `workspace, scanning (${width})`, { popups: width === 'wide' })).toEqual({});
    await page.getByRole('button', { name: 'Pause Scanning' }).focus();
    await page.keyboard.press('Enter');
    await start.waitFor();
  });
});
