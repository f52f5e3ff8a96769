/**
 * The scan-session workspace with a session of 1,000 uploaded scans, in the
 * desktop build's production export in Chromium (fake shell, real stand-ins):
 *   - time from opening the session to the first drawing of each default tab;
 *   - the longest task on the page's thread while the session loads;
 *   - the longest task while a live scan's 245 progress events and its upload arrive.
 * The scanning tab's graph plots a clinic group of eight zones. Tasks are read
 * from Chromium's trace, CPU time beside wall time (on a shared machine a
 * task's wall time includes waiting for a core). Goals: no task over 50 ms CPU
 * while a session of 1,000 scans opens (100 ms at 5,000), at most 16 ms CPU
 * for the arriving scan.
 *
 *   npx vitest run --project bench workspace     # QUORVANE_BENCH_SCANS=5000 for a longer session
 *
 * (Run under Vitest: the export is built in this process, and a loader that
 * renames functions, as tsx does, would leak its helper into the bundle.)
 * QUORVANE_BENCH_PROFILE=1 also prints what filled each task over the goal,
 * while the session loads and while the scan arrives: the engine's work by
 * kind and the time under each of our functions (taskBreakdown.ts);
 * QUORVANE_BENCH_PROFILE=stacks names the callers of each function as well.
 * The sampling profiler adds its own cost to every task.
 */
import { randomUUID } from 'node:crypto';
import { readFileSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { startWorkspaceStandIns } from '../../web/e2e/workspace/globalSetup.ts';
import { goInApp, launchWorkspaceBrowser, seed, signIn } from '../../web/e2e/workspace/harness.ts';
import { benchWorkspaceProfile, loadSessionHref, newSession } from '../../web/e2e/workspace/workspaceRecords.ts';
import { CLINICS, USERS, patientId } from '../../web/e2e/workspace/fixtures.ts';
import { fixtureZonesGroup } from '../../packages/app/src/features/scan_session/analysis/testing/sessionFixture.ts';
import { cpuAndWall, longestCpu, traceTasks, type TracedTask } from '../../web/e2e/taskTrace.ts';
import { recordTaskBreakdown } from './taskBreakdown.ts';

const PROFILE = Boolean(process.env.QUORVANE_BENCH_PROFILE);

export interface WorkspaceFigures {
  scans: number;
  /** From opening the loader to the workspace's address (reading the session through the test's request forwarding). */
  sessionLoadMs: number;
  /** Tab name and milliseconds from the press (the first tab: from the workspace's opening) to its first drawing. */
  firstDraw: { tab: string; ms: number }[];
  loadLongestTask: TracedTask;
  loadTasksOverGoal: number;
  /** The arriving scan's upload: from its answer to the session's views drawn anew. */
  scanLongestTask: TracedTask;
  scanTasksOver16: number;
  progressEvents: number;
}

function scanRecord(session_id: string, n: number, start: number) {
  let time = start + n * 30_000;
  const matrix = Array.from({ length: 7 }, (_, front) =>
    Array.from({ length: 7 }, (_, back) =>
      Array.from({ length: 5 }, (_, sample) => ({ sample_value: 800 + ((n * 13 + front * 7 + back * 3 + sample) % 400), timestamp_ms: (time += 100) })),
    ),
  );
  return {
    data: {
      matrix,
      measurement_settings: {
        commutation_delay_ms: 22, input_bus_voltage: 4.98, inter_sample_delay_ms: 100, num_back_leads: 7, num_front_leads: 7,
        num_samples_per_pair: 5, shunt_resistor: 140, voltage_measurement_scale_factor: 0.001,
      },
    },
    measurement_time: start + n * 30_000,
    uploaded_at: start + n * 30_000 + 1_000,
    patient_id: patientId(1),
    clinic_id: CLINICS.riverside,
    user_id: USERS.clinician.uid,
    scan_id: randomUUID(),
    session_id,
  };
}

/** CPU time no task may exceed while the session opens: longer sessions are given more. */
const openingGoalMs = (scans: number) => (scans > 1_000 ? 100 : 50);

/** The clinic's own group of eight zones, which the scanning tab's graph plots. */
function eightZonesGroup() {
  const group = fixtureZonesGroup();
  return { ...group, zones_group_id: randomUUID(), ownership: { clinic_id: CLINICS.riverside } };
}
const now = (page: Page) => page.evaluate(() => performance.now());
const afterTwoFrames = (page: Page) =>
  page.evaluate(() => new Promise<number>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())))));

/** Waits until the active tab shows every tile's component (no loading placeholder left). */
async function tabDrawn(page: Page, tiles: number): Promise<void> {
  await page.waitForFunction(
    (count) => {
      const frames = document.querySelectorAll('[id$="-component-renderer"]');
      if (frames.length < count) return false;
      return [...frames].every((frame) => frame.children.length > 0 && !frame.querySelector('[data-skeleton], .animate-pulse'));
    },
    tiles,
    { timeout: 120_000, polling: 'raf' },
  );
}

/** The page's tasks from here to `stop`; in profile mode, also what filled each task over `longMs`. */
async function startTrace(context: BrowserContext, page: Page, exportDir: string, longMs: number) {
  if (!PROFILE) {
    const trace = await traceTasks(context, page);
    return { stop: async (_what: string) => (await trace.stop()).tasks };
  }
  const recorder = await recordTaskBreakdown(context, page, exportDir, longMs);
  return {
    stop: async (what: string) => {
      const { tasks, breakdown } = await recorder.stop();
      console.log(`${what}: ${breakdown}`);
      return tasks;
    },
  };
}

async function waitForUpload(apiUrl: string): Promise<void> {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    const log = (await (await fetch(`${apiUrl}/__test/requests`)).json()) as { paths: string[] }[];
    if (log.some((entry) => entry.paths.includes('scans.upload'))) return;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  throw new Error('the live scan was not uploaded');
}

export async function runWorkspaceBenchmark(scanCount = 1_000): Promise<WorkspaceFigures> {
  const standIns = await startWorkspaceStandIns();
  try {
    const session = newSession();
    const start = Date.now() - scanCount * 30_000;
    const profile = benchWorkspaceProfile();
    const group = eightZonesGroup();
    for (const tile of profile.tabs[0].layout.tiles) {
      if (tile.component_id === 'ZONES_EQUATION_GRAPH') tile.component_options = { graph_view_mode: group.zones_group_id };
    }
    await seed(standIns.apiUrl, {
      zones_groups: [group],
      sessions: [session.record],
      scans: Array.from({ length: scanCount }, (_, n) => scanRecord(session.session_id, n, start)),
      session_profiles: [profile],
    });
    const browser = await launchWorkspaceBrowser(standIns, { sampleDelayMs: 20 });
    try {
      const { page, context } = browser;
      await signIn(page, 'Colin Clinician');
      // The clinic's patients page settles before the clock starts.
      await page.waitForLoadState('load');
      await page.waitForTimeout(1_000);

      // Playwright sets up its own script in the page the first time it waits
      // on the page: done here, so that its cost is not counted as the session's.
      await page.waitForFunction(() => true, undefined, { polling: 'raf' });
      const loadTrace = await startTrace(context, page, standIns.exportDir, openingGoalMs(scanCount));
      const loadStart = await now(page);
      await goInApp(page, loadSessionHref(session));
      // The loader reads every scan from the stand-in: a longer session takes longer.
      await page.waitForURL('**/scan_session?**', { timeout: 120_000 * Math.max(1, scanCount / 1_000), waitUntil: 'commit' });
      const opened = await now(page);
      const firstDraw: WorkspaceFigures['firstDraw'] = [];
      await tabDrawn(page, profile.tabs[0].layout.tiles.length);
      firstDraw.push({ tab: profile.tabs[0].tab_name, ms: (await afterTwoFrames(page)) - opened });
      const sessionLoadMs = opened - loadStart;
      await page.waitForTimeout(1_000);
      const loadTasks = await loadTrace.stop('session load');

      for (const tab of profile.tabs.slice(1)) {
        const pressed = await now(page);
        await page.getByRole('tab', { name: tab.tab_name, exact: true }).click();
        await tabDrawn(page, tab.layout.tiles.length);
        firstDraw.push({ tab: tab.tab_name, ms: (await afterTwoFrames(page)) - pressed });
      }

      await page.getByRole('tab', { name: profile.tabs[0].tab_name, exact: true }).click();
      await tabDrawn(page, profile.tabs[0].layout.tiles.length);
      // The scanning button is found and focused before the trace starts and then
      // pressed from the keyboard: finding a control by its role reads the whole
      // page's accessibility tree, the harness's own work, in a task of the page's.
      const toggle = await page.getByRole('button', { name: 'Start Scanning' }).elementHandle();
      if (!toggle) throw new Error('no Start Scanning button');
      await toggle.focus();
      await page.waitForTimeout(500);
      const scanTrace = await startTrace(context, page, standIns.exportDir, 16);
      await page.keyboard.press('Enter');
      // The first scan starts at the next control tick; pausing at once lets it finish and stops the next.
      await page.waitForFunction(() => (window.__FAKE_KESTRIN__?.scans ?? 0) >= 1, undefined, { timeout: 30_000 });
      await page.keyboard.press('Enter');
      await waitForUpload(standIns.apiUrl);
      // The upload's answer moves the scan into the session: every view redraws with 1,001 scans.
      await page.waitForTimeout(3_000);
      const scanTasks = await scanTrace.stop('arriving scan');
      // The same button, paused again: one scan was taken.
      if (!/Start Scanning/.test((await toggle.textContent()) ?? '')) throw new Error('scanning was not paused');
      const progressEvents = await page.evaluate(() => window.__FAKE_KESTRIN__?.progressEvents ?? 0);

      return {
        scans: scanCount,
        sessionLoadMs: Math.round(sessionLoadMs),
        firstDraw: firstDraw.map((entry) => ({ ...entry, ms: Math.round(entry.ms) })),
        loadLongestTask: longestCpu(loadTasks),
        loadTasksOverGoal: loadTasks.filter((task) => task.cpuMs > openingGoalMs(scanCount)).length,
        scanLongestTask: longestCpu(scanTasks),
        scanTasksOver16: scanTasks.filter((task) => task.cpuMs > 16).length,
        progressEvents,
      };
    } finally {
      await browser.close();
    }
  } finally {
    await standIns.close();
  }
}

export function formatFigures(figures: WorkspaceFigures): string {
  return [
    `Workspace with ${figures.scans} uploaded scans, graph of 8 zones (load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`,
    `  session load, loader to workspace: ${figures.sessionLoadMs} ms`,
    ...figures.firstDraw.map((entry) => `  first draw of "${entry.tab}": ${entry.ms} ms`),
    `  longest task while the session loads: ${cpuAndWall(figures.loadLongestTask)}; ${figures.loadTasksOverGoal} over the goal (none over ${openingGoalMs(figures.scans)} ms CPU)`,
    `  longest task during a live scan (${figures.progressEvents} progress events) and its upload: ${cpuAndWall(figures.scanLongestTask)}; ${figures.scanTasksOver16} over 16 ms CPU (goal: none)`,
  ].join('\n');
}
