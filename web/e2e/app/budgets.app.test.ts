import { readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, relative } from 'node:path';
import { promisify } from 'node:util';
import { brotliCompress, constants } from 'node:zlib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { listPageRoutes } from '../../pagesPlugin.ts';
import { CLINICS, patientId } from './fixtures.ts';
import { cpuAndWall, longestCpu, traceTasks, type TracedTask } from '../taskTrace.ts';
import { APP, launchAppBrowser, signInFromLanding, type AppBrowser } from './harness.ts';

// What the packaged program carries and what a page costs to open. Sizes are
// Brotli at quality 11, file by file, as the desktop build's asset table
// packs them (source maps included). Budgets in decimal units.
const LANDING_SCRIPTS_BUDGET = 250_000;
const EXPORT_BUDGET = 3_000_000;
const LONG_TASK_BUDGET_MS = 50;
// The mark error reporting leaves in the page's timeline where tracing and replay begin to load.
const TRACING_AND_REPLAY_MARK = 'quorvane:tracing-and-replay';

const compress = promisify(brotliCompress);
const brotliSize = async (bytes: Buffer) =>
  (await compress(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })).length;
const kB = (bytes: number) => `${(bytes / 1000).toFixed(1)} kB`;

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

let browser: AppBrowser;
beforeAll(async () => {
  browser = await launchAppBrowser();
});
afterAll(async () => {
  await browser?.close();
});

/** A page whose HTTP cache is off, so each load fetches and compiles every script afresh. */
async function coldPage(): Promise<Page> {
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.clearBrowserCache');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  return page;
}

describe('budgets of the production export', () => {
  it(`the landing page's scripts weigh at most ${kB(LANDING_SCRIPTS_BUDGET)} Brotli`, async () => {
    const dir = inject('exportDir');
    const page = await coldPage();
    const fetched = new Set<string>();
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.origin === APP && url.pathname.endsWith('.js')) fetched.add(url.pathname);
    });
    await page.goto(`${APP}/`);
    await page.getByRole('button', { name: 'Log in' }).waitFor();
    await page.waitForLoadState('networkidle');
    // The scripts the page fetched, split where error reporting's tracing and
    // replay begin to load once the page is drawn and idle (the mark is there
    // only when the build reports errors): those are weighed and shown apart.
    const { scripts, mark } = await page.evaluate((markName) => {
      const ours = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).filter((entry) => {
        const url = new URL(entry.name);
        return url.origin === window.location.origin && url.pathname.endsWith('.js');
      });
      return {
        scripts: ours.map((entry) => ({ path: new URL(entry.name).pathname, start: entry.startTime })),
        mark: performance.getEntriesByName(markName)[0]?.startTime,
      };
    }, TRACING_AND_REPLAY_MARK);
    await page.close();
    const later = new Set(scripts.filter(({ start }) => mark !== undefined && start >= mark).map(({ path }) => path));
    // A script fetched before the mark, or whose timing the page did not keep, is the page's own.
    const requested = new Set([...fetched, ...scripts.map(({ path }) => path)].filter((path) => !later.has(path)));
    // What the page's HTML names is loaded whatever the browser chose to fetch.
    const html = readFileSync(join(dir, 'index.html'), 'utf8');
    for (const [, path] of html.matchAll(/(?:src|href)="(\/[^"]+\.js)"/g)) requested.add(path!);
    const afterwards = [...later].filter((path) => !requested.has(path));

    const weigh = (paths: string[]) => Promise.all(paths.map(async (path) => [path, await brotliSize(readFileSync(join(dir, path)))] as const));
    const list = (sizes: (readonly [string, number])[]) => sizes.sort((a, b) => b[1] - a[1]).map(([path, size]) => `  ${kB(size).padStart(10)}  ${path}`);
    const sizes = await weigh([...requested]);
    const laterSizes = await weigh(afterwards);
    const total = sizes.reduce((sum, [, size]) => sum + size, 0);
    const laterTotal = laterSizes.reduce((sum, [, size]) => sum + size, 0);
    console.log(
      [
        `Landing page scripts: ${kB(total)} Brotli (budget ${kB(LANDING_SCRIPTS_BUDGET)}) in ${sizes.length} files`,
        ...list(sizes),
        ...(mark === undefined
          ? []
          : [`Then, once the page was idle, error reporting's tracing and replay: ${kB(laterTotal)} Brotli in ${laterSizes.length} files (with the page: ${kB(total + laterTotal)})`, ...list(laterSizes)]),
      ].join('\n'),
    );
    expect(sizes.length).toBeGreaterThan(0);
    expect(total).toBeLessThanOrEqual(LANDING_SCRIPTS_BUDGET);
  });

  it(`the whole packaged export weighs at most ${kB(EXPORT_BUDGET)} Brotli, source maps included`, async () => {
    const dir = inject('exportDir');
    const files = filesUnder(dir);
    const sizes = await Promise.all(files.map(async (file) => ({ file: relative(dir, file), raw: statSync(file).size, packed: await brotliSize(readFileSync(file)) })));
    const packed = sizes.reduce((sum, { packed: size }) => sum + size, 0);
    const maps = sizes.filter(({ file }) => file.endsWith('.map')).reduce((sum, { packed: size }) => sum + size, 0);
    const raw = sizes.reduce((sum, { raw: size }) => sum + size, 0);
    console.log(
      [
        `Packaged export: ${kB(packed)} Brotli (budget ${kB(EXPORT_BUDGET)}), of which source maps ${kB(maps)}; ${kB(raw)} raw in ${files.length} files`,
        ...sizes
          .sort((a, b) => b.packed - a.packed)
          .slice(0, 8)
          .map(({ file, packed: size }) => `  ${kB(size).padStart(10)}  ${file}`),
      ].join('\n'),
    );
    expect(packed).toBeLessThanOrEqual(EXPORT_BUDGET);
  });

  it('packages source maps whose mappings are whole, holding the text of our own sources and none of the libraries\'', () => {
    const dir = inject('exportDir');
    const maps = filesUnder(dir).filter((file) => file.endsWith('.js.map'));
    expect(maps.length).toBeGreaterThan(0);
    let own = 0;
    for (const file of maps) {
      const map = JSON.parse(readFileSync(file, 'utf8')) as { sources: string[]; sourcesContent: (string | null)[]; mappings: string };
      expect(map.mappings.length, file).toBeGreaterThan(0);
      expect(map.sourcesContent, file).toHaveLength(map.sources.length);
      map.sources.forEach((source, i) => {
        if (source.includes('/node_modules/')) expect(map.sourcesContent[i], source).toBeNull();
        else if (source.includes('/packages/app/src/')) {
          expect(map.sourcesContent[i], source).toEqual(expect.any(String));
          own += 1;
        }
      });
    }
    expect(own).toBeGreaterThan(0);
  });
});

// Long tasks depend on the machine and its load, so they are measured and
// printed beside their budget rather than failing the run. Each task's CPU
// time is read from Chromium's trace: on a busy machine a task's wall time
// also holds the time its thread waited for a core. Each page is opened cold
// several times and its figure is the median of its loads, every load printed
// beside it: one load lets another process's burst pass for the page's own
// long task, while a task of the page's own shows up in most loads.
const COLD_LOADS = Number(process.env.QUORVANE_COLD_LOADS ?? 3);

/** Where a signed-in user's start-up lands: the dashboard, or a one-clinic member's patients. */
const START_PAGE = new RegExp(`^${APP}/(dashboard|patients)(\\?|$)`);

describe('cold loads of every page in Chromium', () => {
  it(`print each page's longest task beside the ${LONG_TASK_BUDGET_MS} ms budget`, async () => {
    const signIn = await browser.context.newPage();
    await signInFromLanding(signIn, 'Ada Administrator');
    await signIn.waitForURL(START_PAGE);
    await signIn.close();

    const query = new URLSearchParams({
      clinic_id: CLINICS.riverside,
      patient_id: patientId(1),
      patient_name: 'Pat One',
      patient_sex: 'female',
      session_id: '6f1d2b8e-3c4a-4f5b-9a7c-2e1d0c9b8a70',
      session_start_time: String(Date.now()),
      settings_view: 'users',
      scan_id: '6f1d2b8e-3c4a-4f5b-9a7c-2e1d0c9b8a71',
    });
    const routes = listPageRoutes(join(import.meta.dirname, '../../src/pages'));
    const rows: string[] = [];
    let worst = 0;
    let over = 0;
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
    const figure = (longest: TracedTask[]) => {
      const figureMs = median(longest.map((task) => task.cpuMs));
      worst = Math.max(worst, figureMs);
      if (figureMs > LONG_TASK_BUDGET_MS) over += 1;
      return `${figureMs.toFixed(0).padStart(5)} ms CPU (loads: ${longest.map(cpuAndWall).join(', ')})${figureMs > LONG_TASK_BUDGET_MS ? '  OVER' : ''}`;
    };
    const settle = async (page: Page) => {
      await page.waitForLoadState('networkidle').catch(() => undefined);
      await page.waitForTimeout(500);
    };
    const startUps: TracedTask[] = [];
    const startedOn = new Set<string>();
    for (const route of routes) {
      const opened: TracedTask[] = [];
      const measuredOn = new Set<string>();
      for (let load = 0; load < COLD_LOADS; load++) {
        const page = await coldPage();
        const errors: string[] = [];
        page.on('pageerror', (error) => errors.push(error.message));
        // The signed-in user's program starts on the dashboard (the identity session is restored)...
        let trace = await traceTasks(browser.context, page);
        await page.goto(`${APP}/dashboard`, { waitUntil: 'load' });
        await page.waitForURL(START_PAGE, { timeout: 60_000 });
        await settle(page);
        startUps.push(longestCpu((await trace.stop()).tasks));
        startedOn.add(new URL(page.url()).pathname);
        // ...and the user goes on to the page, whose own code is not yet cached.
        trace = await traceTasks(browser.context, page);
        await page.evaluate((target) => {
          window.history.pushState({}, '', target);
          window.dispatchEvent(new PopStateEvent('popstate'));
        }, `${route}?${query}`);
        await settle(page);
        opened.push(longestCpu((await trace.stop()).tasks));
        measuredOn.add(new URL(page.url()).pathname);
        expect(errors, route).toEqual([]);
        await page.close();
      }
      // The page whose tasks were measured: a page that sends the user on (a
      // missing record, a role without access) is named with where it ended.
      const ended = [...measuredOn];
      const where = ended.length === 1 && ended[0] === route ? '' : ` (measured on ${ended.join(', ')})`;
      rows.push(`  ${route.padEnd(36)} ${figure(opened)}${where}`);
    }
    // The machine's load average beside the figures: other work on it lengthens tasks.
    const load = loadavg().map((value) => value.toFixed(2)).join(' ');
    const startUp = median(startUps.map((task) => task.cpuMs));
    console.log(
      [
        `Cold page loads (administrator signed in, load average ${load}; each figure the median longest task of ${COLD_LOADS} cold loads, CPU time from Chromium's trace, wall time beside it):`,
        `start-up on ${[...startedOn].join(', ')}: ${startUp.toFixed(0)} ms CPU (median of ${startUps.length} cold starts; longest ${Math.max(...startUps.map((task) => task.cpuMs)).toFixed(0)} ms)`,
        `each page then opened from there, its code uncached: worst ${worst.toFixed(0)} ms (budget ${LONG_TASK_BUDGET_MS} ms), ${over} of ${rows.length} pages over`,
        ...rows,
      ].join('\n'),
    );
    expect(rows).toHaveLength(routes.length);
    // Every page opened cold several times, one after another: far longer than one test's usual time.
  }, 1_200_000);
});
