// Steps of a scan session in the desktop program shared by the main road, the
// soak and the fault runs: starting a session through the wizard, tagging a
// row, reading the scans table, waiting for the server.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { press, saveScreenshot, waitFor, waitForNamed, waitForText, waitForUrl } from './harness';
import type { HeldBySession, SessionWorld } from './sessionWorld';
import type { WebDriverSession } from './webdriver';

const KEY = { arrowRight: '\uE014', enter: '\uE007' };

/**
 * A program started at "/auth/login", which starts the hosted sign-in at once:
 * the landing page and its release check are the sign-in tests' own concern.
 */
export const SIGN_IN_START = { QUORVANE_DEV_START_URL: '/auth/login' };

// Seeded development records: the clinician's clinic and a patient of it.
export const RIVERSIDE = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';
export const MARA_QUINN = '3f1b2c4d-0000-4000-8000-000000000001';

/** On a failure, what the window showed, for looking at afterwards. */
export async function withPicture<T>(session: WebDriverSession, name: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    const folder = process.env.QUORVANE_E2E_SCREENSHOT_DIR;
    if (folder) {
      mkdirSync(folder, { recursive: true });
      await saveScreenshot(session, join(folder, `${name}.png`)).catch(() => undefined);
    }
    throw error;
  }
}

/** From the patient list through the wizard to the open workspace; its address. */
export async function openWorkspaceThroughWizard(session: WebDriverSession): Promise<URL> {
  await session.click(await waitForText(session, 'Mara Quinn'));
  await waitForUrl(session, (url) => url.pathname === '/patient');
  await press(session, 'Start scan session');
  // Health information unchanged, electrodes attached, the assessment chosen.
  await press(session, 'Next');
  await session.click(await waitForNamed(session, '', '#electrodes_attached', 30_000, true));
  await press(session, 'Next');
  await session.click(await waitForNamed(session, '', '#selected_assessment_id', 30_000, true));
  await session.click(await waitForNamed(session, 'Standard Check-up', '[role="menuitemcheckbox"]'));
  await press(session, 'Submit');
  return waitForUrl(session, (url) => url.pathname === '/scan_session');
}

/** From the patient list through the wizard to the open workspace; its session id. */
export async function startSessionThroughWizard(session: WebDriverSession): Promise<string> {
  return (await openWorkspaceThroughWizard(session)).searchParams.get('session_id')!;
}

/** Tags the scan numbered `number` in the scans table through its row menu, by keyboard. */
export async function tagScan(session: WebDriverSession, number: number, tag: string): Promise<void> {
  // The table redraws as scans arrive; a row found a moment ago may be gone.
  await waitFor(`tag "${tag}" on scan ${number}`, async () => {
    try {
      const cell = await waitForNamed(session, String(number), 'td', 30_000);
      await session.click(await session.execute('return arguments[0].closest("tr").querySelector("[aria-label=\\"Row actions\\"]")', cell));
      await session.type(await waitForNamed(session, 'Tag as...', '[role="menuitem"]', 5_000), KEY.arrowRight);
      await session.type(await waitForNamed(session, `Tag as ${tag}`, '[role="menuitem"]', 5_000), KEY.enter);
      return true;
    } catch (error) {
      if (error instanceof Error && /stale element|element click intercepted|timed out|not interactable/.test(error.message)) {
        await session.type(await waitForNamed(session, '', 'body', 5_000, true), '\uE00C').catch(() => undefined);
        return undefined;
      }
      throw error;
    }
  }, 60_000);
}

/** The tags shown on the scans table's current page, by scan number. */
export async function tagsShown(session: WebDriverSession): Promise<Record<string, string>> {
  return session.execute<Record<string, string>>(`
    const table = [...document.querySelectorAll('table')].find((t) => t.textContent.includes('Uploaded?'));
    const tags = {};
    if (!table) return tags;
    const headers = [...table.querySelectorAll('thead th')].map((th) => th.textContent.trim());
    for (const row of table.querySelectorAll('tbody tr')) {
      const cells = [...row.querySelectorAll('td')].map((td) => td.textContent.trim());
      if (cells.length === headers.length) tags[cells[headers.indexOf('Scan #')]] = cells[headers.indexOf('Tags')];
    }
    return tags;
  `);
}

/** Back to the scans table's first page: the table follows new scans onto its last page. */
export async function toFirstPage(session: WebDriverSession): Promise<void> {
  for (let step = 0; step < 1_000; step++) {
    const previous = await waitForNamed(session, 'Previous page', 'button');
    if (await session.execute<boolean>('return arguments[0].disabled;', previous)) return;
    await session.execute('arguments[0].click()', previous);
  }
  throw new Error('the scans table never reached its first page');
}

/**
 * How many uploaded scans the page holds: the highest scan number in the
 * scans table (it numbers the uploaded scans of the session from 1), read on
 * its last page.
 */
export async function uploadedScansShown(session: WebDriverSession): Promise<number> {
  const pages = Number(/of (\d+)/.exec(await session.text(await waitForNamed(session, '', '[data-testid="table-page-indicator"]', 30_000, true)))?.[1]);
  // The tile may show the pager only in part; reading is not what is tested here.
  for (let page = 1; page < pages; page++) await session.execute('arguments[0].click()', await waitForNamed(session, 'Next page', 'button'));
  await waitForNamed(session, `Page ${pages} of ${pages}`, '[data-testid="table-page-indicator"]', 30_000);
  const numbers = Object.keys(await tagsShown(session)).map(Number);
  return Math.max(...numbers);
}

/**
 * Whether the page still holds a scan under way or a scan or tag not yet on
 * the server: it asks to stay when it is about to be left.
 */
export async function pageHoldsUnsentWork(session: WebDriverSession): Promise<boolean> {
  return session.execute<boolean>(`
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  `);
}

/**
 * What the page says closing would leave behind (the words of the shell's
 * question), or '' when it holds nothing unsent.
 */
export async function unsentWorkDescribed(session: WebDriverSession): Promise<string> {
  return session.execute<string>(`
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented ? String(event.quorvaneUnsentWork ?? '') : '';
  `);
}

/** How many scans the page holds waiting for the server, from what it says closing would leave behind. */
export async function scansWaiting(session: WebDriverSession): Promise<number> {
  return Number(/(\d+) scans? waiting for the server/.exec(await unsentWorkDescribed(session))?.[1] ?? 0);
}

/** Waits, asking the server twice a second, until `test` holds for what it holds of the session. */
export async function untilServerHolds(
  world: SessionWorld,
  session_id: string,
  what: string,
  test: (held: HeldBySession) => boolean,
  limitMs: number,
): Promise<HeldBySession> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const held = await world.held(session_id);
    if (test(held)) return held;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: the server holds ${held.scans.length} scans, ${held.tags.length} tags`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

/** After live scanning is paused: the scan under way ends and every queued scan and tag is sent. */
export async function untilQueueDrained(session: WebDriverSession, limitMs: number): Promise<void> {
  await waitFor('the queue to drain', async () => ((await pageHoldsUnsentWork(session)) ? undefined : true), limitMs);
}

export const MiB = 1024 * 1024;
