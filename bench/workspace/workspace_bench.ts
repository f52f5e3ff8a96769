/**
 * The scan-session workspace with a session of 1,000 uploaded scans, in the
 * desktop build's production export in Chromium (fake shell, real stand-ins):
 *   - the loader's wall time, from its first request to the API server to the
 *     workspace's address, with every call answered a round trip late (the API
 *     stand-in holds each for 30 ms, QUORVANE_BENCH_REQUEST_DELAY_MS, as a
 *     clinic's network would); goals: 600 scans within 1.5 s, 5,000 within 5 s;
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
import { PRODUCTION_HOSTS } from '../../web/e2e/app/fixtures.ts';
import { procedurePaths } from '../../packages/trpc-client/src/catalogue.ts';
import { recordTaskBreakdown } from './taskBreakdown.ts';

const PROFILE = Boolean(process.env.QUORVANE_BENCH_PROFILE);
/** How long the API stand-in holds every call: a clinic's round trip to the server. */
const REQUEST_DELAY_MS = Number(process.env.QUORVANE_BENCH_REQUEST_DELAY_MS ?? 30);

export interface WorkspaceFigures {
  scans: number;
  /** From opening the loader to the workspace's address (reading the session through the test's request forwarding). */
  sessionLoadMs: number;
  /** The loader's own wall time: from its first request to the API server to the workspace's address. */
  loader: LoaderFigures;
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

export interface LoaderFigures {
  ms: number;
  /** From the last answer to the workspace's address: the loader's own work once the data is in. */
  afterLastAnswerMs: number;
  /**
   * The twin: the same scan pages asked of the stand-in straight from this
   * process, as many at once as the loader had on their way, right after the
   * load: what serving them costs, without the browser and its forwarding.
   */
  twinMs: number;
  requests: number;
  scanPageRequests: number;
  /** The most requests on their way at once. */
  mostInFlight: number;
  requestDelayMs: number;
}

/**
 * The loader's goal: a 600-scan session (a 4.5-hour session's most) ready
 * within 1.5 s of its first request, 5,000 scans within 5 s; a count between
 * is held to the line joining the two.
 */
export function loaderGoalMs(scans: number): number {
  if (scans <= 600) return 1_500;
  if (scans >= 5_000) return 5_000;
  return Math.round(1_500 + ((scans - 600) * (5_000 - 1_500)) / (5_000 - 600));
}

/** The stand-in holds every call of every procedure `ms` before answering it. */
async function delayEveryCall(apiUrl: string, ms: number): Promise<void> {
  const faults = Object.fromEntries(procedurePaths.map((path) => [path, { delay_ms: ms }]));
  const response = await fetch(`${apiUrl}/__test/faults`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(faults),
  });
  if (!response.ok) throw new Error(`setting the API stand-in's delay failed: ${await response.text()}`);
}

/** The page's requests to the API server since `since` (its own clock), from the resource timing entries. */
async function loaderRequests(page: Page, since: number, until: number): Promise<Omit<LoaderFigures, 'requestDelayMs' | 'twinMs'> & { pages: string[] }> {
  const entries = await page.evaluate(
    ({ origin, from }) =>
      performance
        .getEntriesByType('resource')
        .filter((entry) => entry.name.startsWith(origin) && entry.startTime >= from)
        .map((entry) => ({ name: entry.name, start: entry.startTime, end: (entry as PerformanceResourceTiming).responseEnd })),
    { origin: PRODUCTION_HOSTS.api, from: since },
  );
  const before = entries.filter((entry) => entry.start <= until);
  if (before.length === 0) throw new Error('the loader made no request to the API server');
  const first = Math.min(...before.map((entry) => entry.start));
  let mostInFlight = 0;
  for (const entry of before) {
    mostInFlight = Math.max(mostInFlight, before.filter((other) => other.start <= entry.start && other.end > entry.start).length);
  }
  return {
    ms: Math.round(until - first),
    // The workspace's own first requests may have begun before its address was seen.
    afterLastAnswerMs: Math.round(until - Math.max(...before.filter((entry) => entry.end <= until).map((entry) => entry.end))),
    pages: before.filter((entry) => /\/trpc\/scans\.query\?/.test(entry.name)).map((entry) => entry.name),
    requests: before.length,
    scanPageRequests: before.filter((entry) => /\/trpc\/scans\.query\?/.test(entry.name)).length,
    mostInFlight,
  };
}

/** Asks the stand-in for the addresses (the page's, at the production host), `atOnce` at a time; milliseconds for all. */
async function servePagesDirectly(apiUrl: string, authorization: string, addresses: string[], atOnce: number): Promise<number> {
  const queue = addresses.map((address) => `${apiUrl}${new URL(address).pathname}${new URL(address).search}`);
  const started = performance.now();
  await Promise.all(
    Array.from({ length: Math.max(1, atOnce) }, async () => {
      for (let address = queue.shift(); address !== undefined; address = queue.shift()) {
        const response = await fetch(address, { headers: { authorization } });
        if (!response.ok) throw new Error(`the stand-in refused ${address}: ${response.status}`);
        await response.arrayBuffer();
      }
    }),
  );
  return Math.round(performance.now() - started);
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
      // Every request of a long session's load is kept, to be counted.
      await page.evaluate(() => performance.setResourceTimingBufferSize(100_000));
      if (REQUEST_DELAY_MS > 0) await delayEveryCall(standIns.apiUrl, REQUEST_DELAY_MS);
      // The loader's own token, for the twin's requests.
      const seen: { authorization?: string } = {};
      page.on('request', (request) => {
        if (request.url().startsWith(`${PRODUCTION_HOSTS.api}/trpc/scans.query?`)) seen.authorization ??= request.headers()['authorization'];
      });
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
      const { pages, ...requests } = await loaderRequests(page, loadStart, opened);
      await page.waitForTimeout(1_000);
      const loadTasks = await loadTrace.stop('session load');
      // A session of one page has no page of its own to ask for again.
      const twinMs = pages.length > 0 && seen.authorization ? await servePagesDirectly(standIns.apiUrl, seen.authorization, pages, requests.mostInFlight) : 0;
      const loader: LoaderFigures = { ...requests, twinMs, requestDelayMs: REQUEST_DELAY_MS };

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
        loader,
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
    `Workspace with ${figures.scans.toLocaleString('en-US')} uploaded scans, graph of 8 zones (load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`,
    `  session load, loader to workspace: ${figures.sessionLoadMs} ms`,
    `  loader, first request to the workspace, every call held ${figures.loader.requestDelayMs} ms by the API stand-in: ${figures.loader.ms} ms ` +
      `(goal: at most ${loaderGoalMs(figures.scans).toLocaleString('en-US')} ms; 1,500 at 600 scans, 5,000 at 5,000); ` +
      `${figures.loader.requests} requests, ${figures.loader.scanPageRequests} of them for scan pages alone, at most ${figures.loader.mostInFlight} on their way at once; ` +
      `the last answer to the workspace ${figures.loader.afterLastAnswerMs} ms`,
    `  twin: the same ${figures.loader.scanPageRequests} scan pages asked of the stand-in straight from the benchmark, ${figures.loader.mostInFlight} at once: ${figures.loader.twinMs} ms ` +
      `(the stand-in's serving and its delay; the loader also waits on the browser, the test's forwarding of every request, and the first requests)`,
    ...figures.firstDraw.map((entry) => `  first draw of "${entry.tab}": ${entry.ms} ms`),
    `  longest task while the session loads: ${cpuAndWall(figures.loadLongestTask)}; ${figures.loadTasksOverGoal} over the goal (none over ${openingGoalMs(figures.scans)} ms CPU)`,
    `  longest task during a live scan (${figures.progressEvents} progress events) and its upload: ${cpuAndWall(figures.scanLongestTask)}; ${figures.scanTasksOver16} over 16 ms CPU (goal: none)`,
  ].join('\n');
}
