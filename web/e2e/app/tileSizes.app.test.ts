import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { quietAnimations } from '../accessibilityChecks.ts';
import { windowFitFaults } from '../windowFit.ts';
import { CLINICS, USERS, patientId, scanMatrix } from './fixtures.ts';
import { goInApp, launchAppBrowser, openPage, signInFromLanding, standIn, type AppBrowser } from './harness.ts';

// Every component a production build offers for a tile, each alone in a tab
// of its own: drawn at the window's sizes, and squeezed into the smallest
// tile a split allows (240 x 160 px), where it must draw, or say that it
// needs more room, rather than pulse as a placeholder for good, and must fit
// as every screen fits the desktop window (see windowFit.ts).

const riverside = CLINICS.riverside;
const ids = (n: number) => `7b3d1f4c-2e5a-4b7c-8d9e-1f2a3b4c${String(n).padStart(4, '0')}`;
const SESSION = { session: ids(1), assessment: ids(2), scans: [11, 12, 13].map(ids) };
const MEAN_ZONES_GROUP_ID = '53fdc777-2236-4808-a755-97d8843cac90';

/** The smallest tile a split leaves (the workspace refuses a split below it). */
const SMALLEST_TILE = { width: 240, height: 160 };

const COMPONENTS: [name: string, component_id: string, options: Record<string, unknown>][] = [
  ['Chooser', 'SELECT_COMPONENT', {}],
  ['Zone graph', 'ZONES_EQUATION_GRAPH', { graph_view_mode: MEAN_ZONES_GROUP_ID }],
  ['Scans table', 'SESSION_SCANS_TABLE', {}],
  ['Body', 'BODY_3D_VIEW', {}],
  ['Organ graph', 'ORGAN_VALUE_CHART', {}],
  ['Organ pie', 'ORGAN_VALUE_PIE', {}],
  ['Data matrix', 'SCAN_DATAMATRIX', {}],
  ['Notes', 'SESSION_NOTES', {}],
  ['Biometrics', 'BIOMETRICS_UPLOAD_FORM', {}],
  ['Controls', 'SESSION_CONTROLS', {}],
  ['Statistics', 'SESSION_STATISTICS', { visible_session_statistics: ['num_scans', 'selected_scan', 'selected_scan_mean', 'scan_progress'] }],
  ['Histograms', 'HISTOGRAM', { zones_group_id: MEAN_ZONES_GROUP_ID }],
  ['Biological age', 'BIOLOGICAL_AGE_INFERENCE_COMPONENT', {}],
];
const tileId = (index: number) => ids(100 + index);
const tabName = (index: number) => `T${index + 1}`;

function profile(now: number) {
  return {
    profile_id: ids(99), profile_name: 'Default Profile', ownership: { global: true }, created_at: now, updated_at: now,
    // Short names, so that the thirteen tabs fit the window's width.
    tabs: COMPONENTS.map(([, component_id, component_options], index) => ({
      tab_id: ids(200 + index), tab_name: tabName(index),
      layout: { tiles: [{ tile_id: tileId(index), component_id, component_options }], mosaic_layout: tileId(index) },
    })),
  };
}

const workspacePath = () =>
  `/load_scan_session?clinic_id=${riverside}&patient_id=${patientId(7)}&patient_name=Patient+07&patient_sex=female` +
  `&session_id=${SESSION.session}&session_start_time=${Date.now() - 2 * 3_600_000}`;

/** QUORVANE_SCREENSHOTS=<folder> keeps a picture of each tile checked, to look at. */
async function picture(page: Page, name: string): Promise<void> {
  const folder = process.env.QUORVANE_SCREENSHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `tiles-${name}.png`.replace(/[^\w.-]+/g, '-')) });
}

/** Shrinks the tile's frame to the given size, as a split and its bars can leave it, top left in its tab. */
async function squeeze(page: Page, tile_id: string, size: { width: number; height: number }): Promise<void> {
  await page.evaluate(({ tile_id, size }) => {
    const frame = document.getElementById(`tile-layout-${tile_id}`)!;
    const slot = frame.closest<HTMLElement>('.mosaic-tile')!;
    Object.assign(slot.style, { top: '0', left: '0', right: 'auto', bottom: 'auto', width: `${size.width}px`, height: `${size.height}px` });
    // The slot's margins are its own: the tile's frame itself takes the size.
    const drawn = frame.getBoundingClientRect();
    slot.style.width = `${size.width + (size.width - drawn.width)}px`;
    slot.style.height = `${size.height + (size.height - drawn.height)}px`;
  }, { tile_id, size });
  const drawn = await page.locator(`[id="tile-layout-${tile_id}"]`).boundingBox();
  expect([Math.round(drawn!.width), Math.round(drawn!.height)]).toEqual([size.width, size.height]);
}

/** What the tile's body shows, once no placeholder pulses in it: a drawing, a control, or words. */
async function settledContent(page: Page, tile_id: string): Promise<string> {
  const body = page.locator(`[id="tile-layout-${tile_id}-component-renderer"]`);
  await expect.poll(() => body.locator('.animate-pulse, [data-skeleton]').count(), { timeout: 20_000 }).toBe(0);
  return body.evaluate((element) => {
    if (element.querySelector('[data-needs-more-room]')) return 'needs more room';
    if (element.querySelector('svg.recharts-surface, canvas, [role="application"]')) return 'a drawing';
    if (element.querySelector('button, input, textarea, select, [role="button"], table, [role="table"]')) return 'controls';
    return (element.textContent ?? '').trim() === '' ? 'nothing' : 'words';
  });
}

describe('every catalog component in its tile', () => {
  let browser: AppBrowser;
  let page: Page;

  beforeAll(async () => {
    const now = Date.now();
    const seeded = await fetch(`${standIn('apiUrl')}/__test/seed`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        assessments: [{ assessment_id: SESSION.assessment, title: 'Tile Check', objective: 'Draw every tile', tags: [{ name: 'Baseline' }], ownership: { clinic_id: riverside } }],
        sessions: [{ session_id: SESSION.session, created_at: now - 2 * 3_600_000, user_id: USERS.clinician.uid, patient_id: patientId(7), clinic_id: riverside, assessment_id: SESSION.assessment }],
        scans: SESSION.scans.map((scan_id, index) => ({
          scan_id, session_id: SESSION.session, clinic_id: riverside, patient_id: patientId(7), user_id: USERS.clinician.uid,
          data: scanMatrix((f, b) => 1100 + 60 * index + 20 * f + 9 * b, now - 7_000_000 + index * 60_000),
          measurement_time: now - 7_000_000 + index * 60_000, uploaded_at: now - 6_990_000 + index * 60_000,
        })),
        session_profiles: [profile(now)],
      }),
    });
    if (!seeded.ok) throw new Error(`seeding failed: ${await seeded.text()}`);
    browser = await launchAppBrowser();
    page = await openPage(browser.context);
    await signInFromLanding(page, USERS.clinician.name);
    await page.waitForURL(/\/patients\?clinic_id=/);
  });

  afterAll(async () => {
    await browser?.close();
  });

  async function openTab(name: string, viewport: { width: number; height: number }) {
    await page.setViewportSize(viewport);
    if (!/\/scan_session\?/.test(page.url())) {
      await goInApp(page, workspacePath());
      await page.waitForURL(/\/scan_session\?/, { timeout: 20_000 });
    }
    await page.getByRole('tab', { name, exact: true }).click();
    await page.getByRole('tab', { name, exact: true, selected: true }).waitFor();
  }

  it.each(COMPONENTS.map(([name], index) => [name, index] as const))('%s draws at both window sizes and in the smallest tile', async (name, index) => {
    for (const viewport of [{ width: 1366, height: 768 }, { width: 800, height: 600 }]) {
      await openTab(tabName(index), viewport);
      expect(await settledContent(page, tileId(index))).not.toBe('nothing');
      await quietAnimations(page);
      await picture(page, `${name}-${viewport.width}x${viewport.height}`);
    }
    expect(await windowFitFaults(page), `what the 800 x 600 window costs the ${name} tile`).toEqual([]);

    await squeeze(page, tileId(index), SMALLEST_TILE);
    const shows = await settledContent(page, tileId(index));
    expect(shows, `the ${name} tile at 240 x 160 px`).not.toBe('nothing');
    await quietAnimations(page);
    expect(await windowFitFaults(page), `what the smallest tile costs the ${name} tile`).toEqual([]);
    await picture(page, `${name}-smallest`);
    // Left and opened again, the workspace draws the next tab's tile at its full size.
    await goInApp(page, `/patients?clinic_id=${riverside}`);
    await page.waitForURL(/\/patients\?/, { timeout: 20_000 });
  });
});
