import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { CLINICS, DESKTOP_ORIGIN, patientId } from './fixtures.ts';
import { fakeShell, goInApp, launchWorkspaceBrowser, seed, setFakeKestrin, signIn, standInUrls, toast, type WorkspaceBrowser } from './harness.ts';
import { defaultWorkspaceProfile, loadSessionHref, newSession, tile, type SessionRecord } from './workspaceRecords.ts';

const urls = standInUrls;

let browser: WorkspaceBrowser | undefined;
afterEach(async () => {
  await browser?.close();
  browser = undefined;
});

interface HeldBySession {
  scans: { scan_id: string; session_id: string }[];
  tags: { scan_id: string; tag_name: string }[];
  notes: string | null;
}

async function heldBy(session: SessionRecord): Promise<HeldBySession> {
  const response = await fetch(`${urls().apiUrl}/__test/session?session_id=${session.session_id}`);
  return (await response.json()) as HeldBySession;
}

async function savedProfile() {
  const response = await fetch(`${urls().apiUrl}/__test/session_profile`);
  return (await response.json()) as { tabs: { tab_name: string; layout: { tiles: unknown[] } }[] } | null;
}

async function openSession(user: string, session: SessionRecord, viewport?: { width: number; height: number }): Promise<Page> {
  browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs: 4 }, viewport);
  const { page } = browser;
  await signIn(page, user);
  await goInApp(page, loadSessionHref(session));
  await page.waitForURL(`${DESKTOP_ORIGIN}/scan_session?**`, { timeout: 30_000 });
  return page;
}

const tabNames = (page: Page) => page.getByRole('tab').allTextContents();

async function chooseFromMenu(page: Page, menu: 'Tab menu' | 'Tile menu', row: string, within?: string) {
  const scope = within === undefined ? page : page.locator(`[id="tile-toolbar-${within}"]`);
  await scope.getByRole('button', { name: menu }).first().click();
  await page.getByRole('menuitem', { name: row, exact: true }).click();
}

async function setApiFaults(faults: Record<string, { error: { code: string; message: string } }>): Promise<void> {
  const response = await fetch(`${urls().apiUrl}/__test/faults`, { method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify(faults) });
  if (!response.ok) throw new Error(`setting API faults failed: ${await response.text()}`);
}

/** The most toasts reading `text` on screen at once over `ms`. */
async function mostToastsAtOnce(page: Page, text: string, ms: number): Promise<number> {
  let most = 0;
  for (const end = Date.now() + ms; Date.now() < end; ) {
    most = Math.max(most, await toast(page, text).count());
    await page.waitForTimeout(250);
  }
  return most;
}

/** QUORVANE_SCREENSHOT_DIR=<folder> keeps a picture of the window, to look at. */
async function picture(page: Page, name: string): Promise<void> {
  const folder = process.env.QUORVANE_SCREENSHOT_DIR;
  if (folder) await page.screenshot({ path: `${folder}/${name}.png` });
}

describe('scan-session workspace', () => {
  it('scans live until three scans are uploaded, then tags one and saves a note', async () => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const page = await openSession('Colin Clinician', session);

    await expect.poll(() => tabNames(page)).toEqual(['Scan Viewer', 'Records']);
    await page.getByText('Scans table is empty; start scanning to populate it').waitFor();
    await page.getByRole('button', { name: 'Start Scanning' }).click();
    await expect.poll(() => toast(page, 'Live scanning enabled; a scan will start soon...').count()).toBe(1);
    await page.getByRole('button', { name: 'Pause Scanning' }).waitFor();

    // Each scan plays its 245 progress events. Pausing while the third runs lets it
    // finish and be uploaded, and starts no fourth. A scan lasts about a second,
    // less than a press may take to land on a busy machine: the third is slowed
    // as it starts, so the press lands while it runs.
    await page.waitForFunction(
      () => {
        const kestrin = window.__FAKE_KESTRIN__;
        if ((kestrin?.scans ?? 0) < 3) return false;
        kestrin!.sampleDelayMs = 20;
        return true;
      },
      undefined,
      { timeout: 60_000, polling: 50 },
    );
    await page.getByRole('button', { name: 'Pause Scanning' }).click();
    const started = (await fakeShell(page)).scans;
    expect(started).toBe(3);
    await expect.poll(async () => (await heldBy(session)).scans.length, { timeout: 30_000, interval: 500 }).toBe(3);
    await page.waitForTimeout(2_500);
    expect((await heldBy(session)).scans).toHaveLength(3);
    await page.getByRole('cell', { name: String(started), exact: true }).first().waitFor();
    expect((await fakeShell(page)).progressEvents).toBe(245 * started);
    expect(new Set((await heldBy(session)).scans.map((scan) => scan.scan_id)).size).toBe(started);
    // The zone graph has a point per uploaded scan on each of its lines.
    const graph = page.locator(`[id="tile-layout-${tile.graph}"]`);
    const lines = await graph.locator('.zone-graph-line').count();
    expect(lines).toBeGreaterThan(0);
    await expect.poll(() => graph.locator('.zone-graph-line-dots .zone-graph-dot').count(), { timeout: 15_000 }).toBe(started * lines);
    const pointsOf = await graph.locator('.zone-graph-line-dots .zone-graph-dot').evaluateAll((dots) => [...new Set(dots.map((dot) => dot.getAttribute('data-scan-index')))]);
    expect(pointsOf.sort()).toEqual(Array.from({ length: started }, (_, index) => String(index)));

    const firstRow = page.getByRole('row').filter({ has: page.getByRole('cell', { name: '1', exact: true }) });
    await firstRow.getByRole('button', { name: 'Row actions' }).click();
    await page.getByRole('menuitem', { name: 'Tag as...' }).click();
    await page.getByRole('menuitem', { name: 'Tag as Baseline' }).click();
    await expect.poll(async () => (await heldBy(session)).tags.map((tag) => tag.tag_name), { timeout: 15_000 }).toEqual(['Baseline']);
    await firstRow.getByRole('cell', { name: 'Baseline' }).waitFor({ timeout: 10_000 });

    await page.getByRole('tab', { name: 'Records' }).click();
    await page.getByLabel('Scan Session Notes').fill('Patient rested for ten minutes first.');
    await page.getByRole('button', { name: 'Save Notes' }).click();
    await expect.poll(() => toast(page, 'Successfully updated notes for session!').count()).toBe(1);
    expect((await heldBy(session)).notes).toBe('Patient rested for ten minutes first.');

    // A clinician may not change the global profile, so the menu does not offer it.
    await page.getByRole('button', { name: 'Tab menu' }).click();
    await page.getByRole('menuitem', { name: 'Rename active tab' }).waitFor();
    expect(await page.getByRole('menuitem', { name: 'Save as global default profile' }).count()).toBe(0);
  });

  it('splits, renames and duplicates a tab, saves the arrangement as the global default and opens the next session with it', async () => {
    const first = newSession();
    const second = newSession();
    await seed(urls().apiUrl, { sessions: [first.record, second.record], session_profiles: [defaultWorkspaceProfile()] });
    const page = await openSession('Ada Administrator', first);

    await page.getByRole('tab', { name: 'Records' }).click();
    await chooseFromMenu(page, 'Tile menu', 'Split tile vertically', tile.notes);
    expect(await page.locator('[id^="tile-toolbar-"]').filter({ hasText: 'Session Notes' }).count()).toBe(2);

    await chooseFromMenu(page, 'Tab menu', 'Rename active tab');
    await page.getByLabel('New Tab Name').fill('Notes and more');
    await page.getByRole('button', { name: 'Rename Tab' }).click();
    await expect.poll(() => toast(page, 'Successfully renamed the active tab.').count()).toBe(1);
    await chooseFromMenu(page, 'Tab menu', 'Duplicate tab');
    await expect.poll(() => tabNames(page)).toEqual(['Scan Viewer', 'Notes and more', 'Copy of Notes and more']);

    // A fresh tile: the chooser puts the chosen component in the tile.
    await page.getByRole('tab', { name: 'Copy of Notes and more' }).click();
    await chooseFromMenu(page, 'Tile menu', 'Replace tile component', tile.notes);
    await page.locator(`[id="component-${tile.notes}"]`).click();
    await page.getByRole('menuitemcheckbox', { name: 'Session Controls' }).click();
    await page.getByRole('button', { name: 'Replace tile component' }).click();
    await page.getByRole('button', { name: 'Start Scanning' }).waitFor();

    await chooseFromMenu(page, 'Tab menu', 'Save as global default profile');
    await expect.poll(() => toast(page, 'Saved session profile').count()).toBe(1);
    const saved = await savedProfile();
    expect(saved?.tabs.map((tab) => [tab.tab_name, tab.layout.tiles.length])).toEqual([
      ['Scan Viewer', 3], ['Notes and more', 3], ['Copy of Notes and more', 3],
    ]);

    await goInApp(page, loadSessionHref(second));
    await page.waitForURL(`${DESKTOP_ORIGIN}/scan_session?session_id=${second.session_id}**`, { timeout: 30_000 });
    await page.getByRole('tab', { name: 'Copy of Notes and more' }).waitFor();
    await expect.poll(() => tabNames(page)).toEqual(['Scan Viewer', 'Notes and more', 'Copy of Notes and more']);
    expect(await page.getByRole('tab', { selected: true }).textContent()).toBe('Scan Viewer');
  });

  it('offers a zones group saved in the zones editor in the graph tile\'s zones-group selector', async () => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs: 4 });
    const { page } = browser;
    await signIn(page, 'Ada Administrator');
    await goInApp(page, `/zones_editor?clinic_id=${CLINICS.riverside}`);
    await page.locator('#zones-group-name-input').fill('Riverside Kidneys');
    await page.getByRole('button', { name: 'Add a zone', exact: true }).click();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await expect.poll(() => toast(page, 'Successfully saved zones group to database!').count()).toBe(1);

    await goInApp(page, loadSessionHref(session));
    await page.waitForURL(`${DESKTOP_ORIGIN}/scan_session?**`, { timeout: 30_000 });
    await chooseFromMenu(page, 'Tile menu', 'Update tile settings', tile.graph);
    await page.getByRole('dialog').getByText('Zone Equations Group').waitFor();
    await page.locator('#control-graph_view_mode-select').click();
    await page.getByRole('menuitemcheckbox', { name: 'Riverside Kidneys' }).click();
    await page.getByRole('button', { name: 'Edit Tile Settings' }).click();
    await expect.poll(() => toast(page, 'Successfully updated settings for tile component.').count()).toBe(1);
  });

  it('leaves a workspace that the loader did not prepare for the patient\'s page', async () => {
    browser = await launchWorkspaceBrowser(urls());
    const { page } = browser;
    await signIn(page, 'Colin Clinician');
    const stray = newSession();
    await goInApp(page, `/scan_session?session_id=${stray.session_id}&clinic_id=${CLINICS.riverside}&patient_id=${patientId(1)}&patient_name=Patient+01`);
    await page.waitForURL(`${DESKTOP_ORIGIN}/patient?clinic_id=${CLINICS.riverside}&patient_id=${patientId(1)}&patient_name=Patient+01`);
  });
});

describe('outages during a scan session', () => {
  it.each([
    [800, 600],
    [1366, 768],
  ])('tells the server away and the device missing once, and keeps each in the status line until it ends (%i x %i)', async (width, height) => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const page = await openSession('Colin Clinician', session, { width, height });
    const status = page.getByRole('status', { name: 'Session status' });
    const serverAway = 'An error occurred in the scan session upload loop';
    try {
      await setApiFaults({ 'scans.upload': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
      await page.getByRole('button', { name: 'Start Scanning' }).click();
      const awayLine = status.getByText(/^The server is not answering\. \d+ scans? (is|are) kept here and will be sent when it answers again\.$/);
      await awayLine.waitFor({ timeout: 30_000 });
      // Scrolled to the foot of the workspace, the page keeps the line at the top of the window.
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      const box = await awayLine.boundingBox();
      expect(box !== null && box.y >= 0 && box.y + box.height <= height).toBe(true);
      await page.evaluate(() => window.scrollTo(0, 0));
      // Told once: every 2 s the loop fails again, and no new toast comes.
      expect(await mostToastsAtOnce(page, serverAway, 6_000)).toBeLessThanOrEqual(1);
      await picture(page, `outage-server-${width}x${height}`);
    } finally {
      await setApiFaults({});
    }
    await status.getByText(/not answering/).waitFor({ state: 'detached', timeout: 30_000 });
    await expect.poll(async () => (await heldBy(session)).scans.length, { timeout: 30_000 }).toBeGreaterThan(0);

    await setFakeKestrin(page, { failAlways: 'Failed to find connected Kestrin USB device!' });
    const missing = 'The Kestrin device is not connected. Plug it in and turn it on: scanning goes on by itself once it is found.';
    await status.getByText(missing, { exact: true }).waitFor({ timeout: 30_000 });
    expect(await mostToastsAtOnce(page, 'Failed to find connected Kestrin USB device!', 5_000)).toBeLessThanOrEqual(1);
    expect((await fakeShell(page)).invocations.length).toBeGreaterThan(3);
    await picture(page, `outage-device-${width}x${height}`);
    // The device comes back with a scan as slow as the real one (245 samples
    // 100 ms apart): the line goes with the scan's first samples, not its end.
    const before = await fakeShell(page);
    await setFakeKestrin(page, { failAlways: undefined, sampleDelayMs: 100 });
    await status.getByText(missing, { exact: true }).waitFor({ state: 'detached', timeout: 30_000 });
    const after = await fakeShell(page);
    expect(after.scans).toBe(before.scans + 1);
    expect(after.progressEvents - before.progressEvents).toBeLessThan(245);
    await page.getByRole('button', { name: 'Pause Scanning' }).click();
  });
});

/** The page's answer to closing the window, as the shell asks it: the words of its question, or '' when it lets the window close. */
const closeQuestion = (page: Page) =>
  page.evaluate(() => {
    const event = new Event('beforeunload', { cancelable: true }) as Event & { quorvaneUnsentWork?: string };
    window.dispatchEvent(event);
    return event.defaultPrevented ? String(event.quorvaneUnsentWork ?? '') : '';
  });

describe('scans kept on this computer', () => {
  it.each([
    [800, 600],
    [1366, 768],
  ])('says how many scans could not be saved on this computer until a later try saves them, and the close question claims only what is saved (%i x %i)', async (width, height) => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const page = await openSession('Colin Clinician', session, { width, height });
    const kept = page.getByRole('status', { name: 'Scans kept on this computer' });
    try {
      await setApiFaults({ 'scans.upload': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
      await setFakeKestrin(page, { failKeeps: 'Could not keep the scan: No space left on device' });
      await page.getByRole('button', { name: 'Start Scanning' }).click();
      await kept.getByText(/^\d+ scans? could not be saved on this computer and exists? only in this window until uploaded\./).waitFor({ timeout: 30_000 });
      await page.getByRole('button', { name: 'Pause Scanning' }).click();
      await page.getByRole('button', { name: 'Start Scanning' }).waitFor();
      await expect.poll(() => closeQuestion(page), { timeout: 30_000 }).toMatch(/could not be saved on this computer and (is|are) lost if you close now\.$/);
      await picture(page, `kept-not-saved-${width}x${height}`);
      await setFakeKestrin(page, { failKeeps: undefined });
      await kept.getByText(/could not be saved/).waitFor({ state: 'detached', timeout: 30_000 });
      await expect.poll(() => closeQuestion(page), { timeout: 30_000 }).toMatch(/(is|are) saved on this computer and uploaded after you next sign in\.$/);
      const { kept: files } = await fakeShell(page);
      expect(Object.keys(files).length).toBeGreaterThan(0);
      for (const text of Object.values(files)) expect(JSON.parse(text)).toMatchObject({ user_id: 'auth0|fixture-clinician', patient_name: 'Patient 01' });
    } finally {
      await setApiFaults({});
    }
    await expect.poll(async () => (await heldBy(session)).scans.length, { timeout: 30_000 }).toBeGreaterThan(0);
    await expect.poll(() => closeQuestion(page), { timeout: 30_000 }).toBe('');
  });

  it.each([
    [800, 600],
    [1366, 768],
  ])("after a restart with the server away, says on the page the user lands on how many scans wait and that another user's wait, and sends them once it answers (%i x %i)", async (width, height) => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record] });
    // Ids of this run's own: the server stores a scan id once, whatever its session.
    const scanId = (n: number) => `${session.session_id.slice(0, 35)}${n}`;
    const record = (n: number, user_id: string) => [
      scanId(n),
      JSON.stringify({
        scan_id: scanId(n),
        session_id: session.session_id,
        patient_id: patientId(1),
        clinic_id: CLINICS.riverside,
        measurement_time: session.created_at + n * 26_000,
        user_id,
        patient_name: 'Patient 01',
        data: {
          matrix: Array.from({ length: 7 }, () => Array.from({ length: 7 }, () => Array.from({ length: 5 }, (_, i) => ({ sample_value: 900 + n + i, timestamp_ms: 1 + i })))),
          measurement_settings: {
            commutation_delay_ms: 22, input_bus_voltage: 4.98, inter_sample_delay_ms: 100, num_back_leads: 7, num_front_leads: 7,
            num_samples_per_pair: 5, shunt_resistor: 140, voltage_measurement_scale_factor: 0.001,
          },
        },
      }),
    ];
    const keptAtStart = Object.fromEntries([record(1, 'auth0|fixture-clinician'), record(2, 'auth0|fixture-clinician'), record(3, 'auth0|fixture-clinic-owner')]);
    browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs: 4, keptAtStart }, { width, height });
    const { page } = browser;
    const kept = page.getByRole('status', { name: 'Scans kept on this computer' });
    try {
      await setApiFaults({ 'scans.upload': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
      await signIn(page, 'Colin Clinician');
      await page.waitForURL(`${DESKTOP_ORIGIN}/patients?**`, { timeout: 30_000 });
      await kept.getByText('The server is not answering. 2 scans kept on this computer wait and will be sent when it answers again.').waitFor({ timeout: 30_000 });
      await kept.getByText('1 scan taken by another user is waiting on this computer; it is sent when that user signs in.').waitFor();
      await page.getByText('Patient 01').first().waitFor();
      await picture(page, `kept-waiting-${width}x${height}`);
    } finally {
      await setApiFaults({});
    }
    await kept.getByText(/not answering/).waitFor({ state: 'detached', timeout: 60_000 });
    await expect.poll(async () => (await heldBy(session)).scans.map((scan) => scan.scan_id).sort(), { timeout: 30_000 }).toEqual([scanId(1), scanId(2)]);
    expect(Object.keys((await fakeShell(page)).kept)).toEqual([scanId(3)]);
    await kept.getByText(/taken by another user/).waitFor();
  });
});

describe('signing in while the server is not answering', () => {
  it.each([
    [800, 600],
    [1366, 768],
  ])('says so after sign-in and goes on to the clinic once it answers (%i x %i)', async (width, height) => {
    browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs: 4 }, { width, height });
    const { page } = browser;
    try {
      await setApiFaults({ 'users.get_associated_quorvane_users': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
      await page.goto(`${DESKTOP_ORIGIN}/auth/login`);
      await page.waitForURL(/\/authorize|\/interaction/, { timeout: 60_000 }).catch(() => undefined);
      await page.getByRole('button', { name: /Colin Clinician/ }).click();
      await page.waitForURL(`${DESKTOP_ORIGIN}/auth/on-login-success`, { timeout: 30_000 });
      await page.getByText('The server is not answering. Quorvane goes on to your clinic as soon as it answers.').waitFor({ timeout: 30_000 });
      await page.getByRole('button', { name: 'Go to the dashboard' }).waitFor();
      await picture(page, `sign-in-server-away-${width}x${height}`);
    } finally {
      await setApiFaults({});
    }
    await page.waitForURL(`${DESKTOP_ORIGIN}/patients?**`, { timeout: 30_000 });
  });
});

describe('a kept scan the server refuses at sign-in', () => {
  it.each([
    [800, 600],
    [1366, 768],
  ])('is set aside in its own session, named by its patient, to download or retry (%i x %i)', async (width, height) => {
    const session = newSession();
    await seed(urls().apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const scan_id = `${session.session_id.slice(0, 35)}9`;
    // Filed under another patient than its session's: the server refuses it for good.
    const record = JSON.stringify({
      scan_id,
      session_id: session.session_id,
      patient_id: patientId(2),
      clinic_id: CLINICS.riverside,
      measurement_time: session.created_at + 26_000,
      user_id: 'auth0|fixture-clinician',
      patient_name: 'Patient 01',
      data: {
        matrix: Array.from({ length: 7 }, () => Array.from({ length: 7 }, () => Array.from({ length: 5 }, (_, i) => ({ sample_value: 900 + i, timestamp_ms: 1 + i })))),
        measurement_settings: {
          commutation_delay_ms: 22, input_bus_voltage: 4.98, inter_sample_delay_ms: 100, num_back_leads: 7, num_front_leads: 7,
          num_samples_per_pair: 5, shunt_resistor: 140, voltage_measurement_scale_factor: 0.001,
        },
      },
    });
    browser = await launchWorkspaceBrowser(urls(), { sampleDelayMs: 4, keptAtStart: { [scan_id]: record } }, { width, height });
    const { page } = browser;
    await signIn(page, 'Colin Clinician');
    await toast(page, /^The server refused a scan kept on this computer \(Patient 01's session, scan taken at .+\); it was set aside in that session: /).waitFor({ timeout: 30_000 });
    await goInApp(page, loadSessionHref(session));
    await page.waitForURL(`${DESKTOP_ORIGIN}/scan_session?**`, { timeout: 30_000 });
    const list = page.getByRole('region', { name: 'Scans set aside (1)' });
    await list.getByText(/^Scan of Patient 01 taken at/).waitFor({ timeout: 30_000 });
    await list.scrollIntoViewIfNeeded();
    await picture(page, `kept-refused-${width}x${height}`);
    expect(Object.keys((await fakeShell(page)).kept)).toEqual([scan_id]);
    await list.getByRole('button', { name: 'Download scan data' }).click();
    await expect.poll(async () => (await fakeShell(page)).downloads.length, { timeout: 10_000 }).toBe(1);
    await expect.poll(async () => Object.keys((await fakeShell(page)).kept), { timeout: 10_000 }).toEqual([]);
  });
});
