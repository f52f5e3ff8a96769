// Faults during a scan session in the desktop program: the API server away
// for a while, the device unplugged in the middle of a scan and plugged back,
// the window closed while scans still wait for the server, and the web
// process dying while they wait.
// QUORVANE_OUTAGE_SECONDS sets the outage (15 in the test command; the
// documented run in docs/DEVELOPMENT.md keeps it away for a minute).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { join } from 'node:path';
import { PROGRAM, press, saveScreenshot, signInAsClinician, waitFor, waitForNamed, waitForText } from './harness';
import {
  pageHoldsUnsentWork,
  scansWaiting,
  SIGN_IN_START,
  startSessionThroughWizard,
  tagScan,
  unsentWorkDescribed,
  untilQueueDrained,
  untilServerHolds,
  uploadedScansShown,
  withPicture,
} from './sessionSteps';
import { startSessionWorld, takenOnceInOrder, type SessionWorld } from './sessionWorld';
import type { WebDriverSession } from './webdriver';

// The title of the shell's question before closing with unsent scans.
const QUESTION = 'Scans not uploaded';
// The title of the shell's notice after the web process ended and the application was loaded again.
const RESTARTED = 'Quorvane was restarted';
const OUTAGE_MS = Number(process.env.QUORVANE_OUTAGE_SECONDS ?? 15) * 1000;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
// The workspace's lasting status lines while the server or the device is away.
const SERVER_AWAY = 'The server is not answering.';
const DEVICE_MISSING = 'The Kestrin device is not connected. Plug it in and turn it on: scanning goes on by itself once it is found.';

/** How many elements matching `selector` read `text`. */
async function elementsReading(session: WebDriverSession, selector: string, text: string): Promise<number> {
  return session.execute<number>(
    'return [...document.querySelectorAll(arguments[0])].filter((element) => element.textContent === arguments[1]).length;',
    selector,
    text,
  );
}
const TOASTS = 'section[aria-label="Notifications"] [role="status"]';

/** A picture of the window as the user sees it, when QUORVANE_E2E_SCREENSHOT_DIR names a folder. */
async function picture(session: WebDriverSession, name: string): Promise<void> {
  const folder = process.env.QUORVANE_E2E_SCREENSHOT_DIR;
  if (folder) await saveScreenshot(session, join(folder, `${name}.png`));
}

let world: SessionWorld | undefined;

beforeAll(async () => {
  if (!existsSync(PROGRAM)) throw new Error(`no desktop program at ${PROGRAM}: build build/dev first (see docs/DEVELOPMENT.md)`);
  world = await startSessionWorld();
}, 300_000);

afterAll(async () => {
  await world?.close();
});

/** Every scan the page uploaded is on the server once, in the order taken. */
async function expectServerHoldsWhatThePageTook(session_id: string, shown: number) {
  const held = await world!.held(session_id);
  const { distinct, inOrder, ids } = takenOnceInOrder(held.scans);
  expect(held.scans).toHaveLength(shown);
  expect(distinct).toBe(shown);
  expect(inOrder).toBe(true);
  return { held, ids };
}

describe('faults during a scan session in the desktop program', () => {
  it('keeps scans and tags taken while the API server is away and sends each once when it is back', async () => {
    const program = await world!.openProgram('healthy', 1, SIGN_IN_START);
    const { session } = program;
    await withPicture(session, 'api-outage', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');
      await untilServerHolds(world!, session_id, 'two scans', (held) => held.scans.length >= 2, 120_000);

      // What the server holds when it goes away (a scan landing in between would be one more).
      const beforeOutage = (await world!.held(session_id)).scans.length;
      await world!.stopApi();
      // A tag given while the server is away waits in the queue with the scans.
      await tagScan(session, 2, 'Resting');
      await waitForText(session, 'An error occurred in the scan session upload loop', 30_000);
      // The outage is told once; the status line says what waits for as long as it lasts.
      await waitForNamed(session, SERVER_AWAY, 'span', 30_000, true);
      await picture(session, 'api-outage-status');
      await pause(OUTAGE_MS);
      expect(await elementsReading(session, TOASTS, 'An error occurred in the scan session upload loop')).toBeLessThanOrEqual(1);
      await waitForNamed(session, SERVER_AWAY, 'span', 5_000, true);
      expect(await pageHoldsUnsentWork(session)).toBe(true);
      // Scanning stops so that what waits is fixed; the server comes back and takes it all.
      await press(session, 'Pause Scanning');
      await world!.startApi();
      const backAt = Date.now();
      await untilQueueDrained(session, 180_000);
      const drainedMs = Date.now() - backAt;
      const sent = await uploadedScansShown(session);
      console.log(
        `[faults] API server away ${OUTAGE_MS / 1000} s: ${sent - beforeOutage} scans and 1 tag waited; ` +
          `all on the server ${(drainedMs / 1000).toFixed(1)} s after it came back`,
      );

      // Scanning goes on after the outage; then it is paused and the queue drains.
      await press(session, 'Start Scanning');
      await untilServerHolds(world!, session_id, 'scans after the outage', (held) => held.scans.length >= sent + 3, 120_000);
      await press(session, 'Pause Scanning');
      await untilQueueDrained(session, 180_000);
      const shown = await uploadedScansShown(session);
      const { held, ids } = await expectServerHoldsWhatThePageTook(session_id, shown);
      console.log(`[faults] after the outage: ${shown} scans taken, ${held.scans.length} on the server, ${new Set(ids).size} distinct, in order`);
      expect(sent).toBeGreaterThan(beforeOutage);
      expect(held.tags.map((tag) => [tag.tag_name, ids.indexOf(tag.scan_id) + 1])).toEqual([['Resting', 2]]);
    });
  });

  it('shows the unplugged device, and scans again once it is plugged back', async () => {
    // The device is unplugged after 100 samples of the first scan, missing at the next two searches, then back.
    const program = await world!.openProgram('unplug-mid-scan-then-replug', 1, SIGN_IN_START);
    const { session } = program;
    await withPicture(session, 'unplugged', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');
      await waitForText(session, 'Scan failed: Failed to connect electrode pairs', 30_000);
      await waitForText(session, 'Failed to find connected Kestrin USB device!', 30_000);
      await waitForText(session, DEVICE_MISSING, 30_000);
      await picture(session, 'unplugged-status');
      const missingAt = Date.now();
      // Live scanning stays on: once the device is back, scans come again.
      await untilServerHolds(world!, session_id, 'a scan after the device came back', (held) => held.scans.length >= 1, 120_000);
      const backMs = Date.now() - missingAt;
      await waitFor('the device status to clear', async () => ((await elementsReading(session, 'span', DEVICE_MISSING)) === 0 ? true : undefined), 30_000);
      await untilServerHolds(world!, session_id, 'scans after the device came back', (held) => held.scans.length >= 2, 120_000);
      await press(session, 'Pause Scanning');
      await untilQueueDrained(session, 120_000);
      const shown = await uploadedScansShown(session);
      // The scan cut short is nowhere: neither in the table nor on the server.
      const { held } = await expectServerHoldsWhatThePageTook(session_id, shown);
      console.log(
        `[faults] device unplugged mid-scan: first whole scan on the server ${(backMs / 1000).toFixed(1)} s after "device not found"; ` +
          `${shown} scans taken, ${held.scans.length} on the server, none cut short or doubled`,
      );
      for (const scan of held.scans) expect(scan.data.matrix.flat(2)).toHaveLength(245);
    });
  });

  it('brings the application back when the web process dies, and sends the scans it held once, after the next sign-in', async () => {
    // Started at the landing page: the shell loads the application again at its start address.
    const program = await world!.openProgram('healthy', 1);
    const { session } = program;
    await withPicture(session, 'web-process-crash', async () => {
      await signInAsClinician(session, { pressLogIn: true });
      const session_id = await startSessionThroughWizard(session);
      await world!.stopApi();
      await press(session, 'Start Scanning');
      await waitFor('three scans waiting for the server', async () => ((await scansWaiting(session)) >= 3 ? true : undefined), 120_000);
      await press(session, 'Pause Scanning');
      await waitFor('the scan under way to end', async () => ((await unsentWorkDescribed(session)).startsWith('This session has a scan under way') ? undefined : true), 60_000);
      const waiting = await scansWaiting(session);
      const crashed = program.webProcessPid();
      // Where the program keeps its data (the web process inherits the program's environment).
      const dataHome = /(?:^|\0)XDG_DATA_HOME=([^\0]*)/.exec(readFileSync(`/proc/${crashed}/environ`, 'latin1'))?.[1];
      expect(dataHome).toBeTruthy();
      // The page keeps each scan when it is queued, and the shell writes it to
      // disk a moment later (longer on a busy disk): the last one is written first.
      const keptOnDisk = () =>
        readdirSync(dataHome!, { recursive: true, encoding: 'utf8' }).filter((path) => /(^|\/)unsent_scans\/[0-9a-f-]{36}\.json$/.test(path)).length;
      await waitFor(`the ${waiting} waiting scans kept on disk`, () => (keptOnDisk() >= waiting ? true : undefined), 30_000);

      const crashedAt = Date.now();
      process.kill(crashed, 'SIGKILL');
      await waitFor('the notice that the application was restarted', () => (program.windowShown(RESTARTED) ? true : undefined), 30_000);
      program.closeWindowNamed(RESTARTED);
      // The window is drawn again by a new web process.
      await waitFor(
        'a new web process',
        () => {
          try {
            return program.webProcessPid() !== crashed ? true : undefined;
          } catch {
            return undefined;
          }
        },
        30_000,
      );
      expect(program.programRunning()).toBe(true);

      // The driver ends its session with the page that crashed; the user signs in
      // again in a program on the same data folder, as after a restart.
      await program.close();
      await world!.startApi();
      const backAt = Date.now();
      const again = await world!.openProgram('healthy', 1, { XDG_DATA_HOME: dataHome });
      await waitFor(
        'the landing page',
        async () => {
          const shown = await again.session.execute<string>('return document.body?.innerText ?? ""').catch(() => '');
          return shown.includes('Log in') || shown.includes('Go to your account') ? true : undefined;
        },
        90_000,
      );
      if ((await again.session.execute<string>('return document.body?.innerText ?? ""')).includes('Log in')) {
        await signInAsClinician(again.session, { pressLogIn: true });
      }
      const held = await untilServerHolds(world!, session_id, `the ${waiting} kept scans`, (h) => h.scans.length >= waiting, 120_000);
      await pause(5_000);
      const { scans } = await world!.held(session_id);
      const { distinct, inOrder } = takenOnceInOrder(scans);
      console.log(
        `[faults] web process killed with ${waiting} scans waiting: ${scans.length} on the server ` +
          `${((Date.now() - crashedAt) / 1000).toFixed(1)} s later, ${distinct} distinct`,
      );
      expect(held.scans.length).toBe(waiting);
      expect(scans).toHaveLength(waiting);
      expect(distinct).toBe(waiting);
      expect(inOrder).toBe(true);
      // Each is filed under the time it was taken, before the server came back, not the time it arrived.
      for (const scan of scans) expect(scan.measurement_time).toBeLessThan(backAt);
    });
  });

  it('asks before the window closes while scans wait for the server, and closes once they are sent', async () => {
    const program = await world!.openProgram('healthy', 1, SIGN_IN_START);
    const { session } = program;
    await withPicture(session, 'close-with-queue', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');
      await untilServerHolds(world!, session_id, 'a scan', (held) => held.scans.length >= 1, 120_000);
      await world!.stopApi();
      await waitFor('a scan waiting for the server', async () => ((await pageHoldsUnsentWork(session)) ? true : undefined), 30_000);
      await press(session, 'Pause Scanning');

      // Closing asks first; keeping the window open keeps the session and its queue.
      program.requestClose();
      await waitFor('the question before closing', () => (program.windowShown(QUESTION) ? true : undefined), 15_000);
      program.closeWindowNamed(QUESTION);
      await waitFor('the question to go', () => (program.windowShown(QUESTION) ? undefined : true), 15_000);
      await pause(2_000);
      expect(program.programRunning()).toBe(true);
      expect(new URL(await session.url()).pathname).toBe('/scan_session');
      expect(await pageHoldsUnsentWork(session)).toBe(true);

      // Once everything is sent the window closes without a question.
      await world!.startApi();
      await untilQueueDrained(session, 120_000);
      const shown = await uploadedScansShown(session);
      await expectServerHoldsWhatThePageTook(session_id, shown);
      program.requestClose();
      await waitFor('the program to end', () => (program.programRunning() ? undefined : true), 20_000);
    });
  });

  it('closes anyway when the user says so, and sends nothing more until the next sign-in', async () => {
    const program = await world!.openProgram('healthy', 1, SIGN_IN_START);
    const { session } = program;
    await withPicture(session, 'close-anyway', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await world!.stopApi();
      await press(session, 'Start Scanning');
      await waitFor('a scan waiting for the server', async () => ((await pageHoldsUnsentWork(session)) ? true : undefined), 30_000);
      await press(session, 'Pause Scanning');

      program.requestClose();
      await waitFor('the question before closing', () => (program.windowShown(QUESTION) ? true : undefined), 15_000);
      // "Keep Open" has the focus; the button before it is "Close Anyway".
      program.typeIntoWindowNamed(QUESTION, ['shift+Tab', 'Return']);
      await waitFor('the program to end', () => (program.programRunning() ? undefined : true), 20_000);
      // The program has ended: its scans wait on this computer for the next sign-in.
      await world!.startApi();
      await pause(4_000);
      expect((await world!.held(session_id)).scans).toEqual([]);
    });
  });
});
