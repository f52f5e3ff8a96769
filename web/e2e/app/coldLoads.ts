import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { listPageRoutes } from '../../pagesPlugin.ts';
import { cpuAndWall, longestCpu, traceTasks, type TracedTask } from '../taskTrace.ts';
import { CLINICS, patientId } from './fixtures.ts';
import { APP, coldPage, launchAppBrowser, signInFromLanding, type AppBrowser } from './harness.ts';

const LONG_TASK_BUDGET_MS = 50;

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

/**
 * Defines the cold loads of one part of the pages (every `parts`-th page,
 * from the `part`-th): the parts are test files of their own, so they run
 * side by side, each in a Chromium of its own (traces are whole-browser).
 */
export function coldLoadsOfPages(part: number, parts: number): void {
  let browser: AppBrowser;
  beforeAll(async () => {
    browser = await launchAppBrowser({ own: true });
  });
  afterAll(async () => {
    await browser?.close();
  });

  describe(`cold loads of the pages in Chromium, part ${part} of ${parts}`, () => {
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
      const routes = listPageRoutes(join(import.meta.dirname, '../../src/pages')).filter((_, index) => index % parts === part - 1);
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
          const page = await coldPage(browser.context);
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
          `Cold page loads, part ${part} of ${parts} (administrator signed in, load average ${load}; each figure the median longest task of ${COLD_LOADS} cold loads, CPU time from Chromium's trace, wall time beside it):`,
          // The start-up is a cold load too, and held to the same budget.
          `start-up on ${[...startedOn].join(', ')}: ${startUp.toFixed(0)} ms CPU (median of ${startUps.length} cold starts; longest ${Math.max(...startUps.map((task) => task.cpuMs)).toFixed(0)} ms; ` +
            `budget ${LONG_TASK_BUDGET_MS} ms)${startUp > LONG_TASK_BUDGET_MS ? '  OVER' : ''}`,
          `each page then opened from there, its code uncached: worst ${worst.toFixed(0)} ms (budget ${LONG_TASK_BUDGET_MS} ms), ${over} of ${rows.length} pages over`,
          ...rows,
        ].join('\n'),
      );
      expect(routes.length).toBeGreaterThan(0);
      expect(rows).toHaveLength(routes.length);
      // Every page opened cold several times, one after another: far longer than one test's usual time.
    }, 1_200_000);
  });
}
