// The identity session's access token expiring in the middle of a scan
// session in the desktop program: the identity provider issues tokens that
// live only a little longer than the identity SDK's own margin, so every few
// seconds the page must renew its token to go on uploading. Renewed silently
// while the provider's sign-in session lives; once it has ended, the page asks
// the user to sign in again in the provider's pop-up window.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PROGRAM, press, signInAsClinician, waitFor, waitForNamed } from './harness';
import { pageHoldsUnsentWork, SIGN_IN_START, startSessionThroughWizard, tagScan, untilQueueDrained, untilServerHolds, uploadedScansShown, withPicture } from './sessionSteps';
import { WebDriverError } from './webdriver';
import { startSessionWorld, takenOnceInOrder, type SessionWorld } from './sessionWorld';

// The SDK treats a token as expired a minute before it is: a token of 65
// seconds is renewed 5 seconds after it is issued, and the wait past the first
// token's whole lifetime is as short as it can be.
const TOKEN_LIFETIME_SECONDS = 65;
// The title of the identity provider's sign-in page.
const SIGN_IN_PAGE = 'Sign in to Quorvane';
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let world: SessionWorld | undefined;

beforeAll(async () => {
  if (!existsSync(PROGRAM)) throw new Error(`no desktop program at ${PROGRAM}: build build/dev first (see docs/DEVELOPMENT.md)`);
  world = await startSessionWorld({ accessTokenTtlSeconds: TOKEN_LIFETIME_SECONDS });
}, 300_000);

afterAll(async () => {
  await world?.close();
});

describe('the identity session expiring during a scan session', () => {
  it('renews the token silently and keeps uploading, losing and doubling nothing', async () => {
    const { session } = await world!.openProgram('healthy', 1, SIGN_IN_START);
    await withPicture(session, 'token-expiry', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');
      const first = await untilServerHolds(world!, session_id, 'a scan', (held) => held.scans.length >= 1, 120_000);
      // Past the first token's whole lifetime, scans still reach the server.
      await new Promise((resolve) => setTimeout(resolve, TOKEN_LIFETIME_SECONDS * 1000));
      const later = (await world!.held(session_id)).scans.length;
      await untilServerHolds(world!, session_id, 'scans after the token expired', (held) => held.scans.length >= later + 3, 60_000);
      await press(session, 'Pause Scanning');
      await untilQueueDrained(session, 120_000);
      const shown = await uploadedScansShown(session);
      const held = await world!.held(session_id);
      const { distinct, inOrder } = takenOnceInOrder(held.scans);
      expect(shown).toBeGreaterThan(first.scans.length + 3);
      expect(held.scans).toHaveLength(shown);
      expect(distinct).toBe(shown);
      expect(inOrder).toBe(true);
    });
  });

  it('asks the user to sign in again when the token cannot be renewed, keeping the session and its queue, and sends each scan and tag once after', async () => {
    const { session } = await world!.openProgram('healthy', 1, SIGN_IN_START);
    await withPicture(session, 'sign-in-prompt', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');
      await untilServerHolds(world!, session_id, 'two scans', (held) => held.scans.length >= 2, 120_000);
      const main = await session.windowHandle();

      // A tag given now waits in the queue: the server turns tags away for a while.
      await world!.api('PUT', '/__test/faults', { 'scan_tags.tag_scan': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'Try again later' } } });
      await tagScan(session, 1, 'Resting');

      // The provider's sign-in session ends: the token the page holds runs out
      // within seconds and can no longer be renewed silently.
      await world!.endSignInSessions();
      // On a busy machine a silent renewal can time out while the provider's
      // session still lives: the SDK then opens its window, which signs in by
      // itself and closes. The prompt is the window that is open once the
      // session has ended, so it is looked up again before it is used.
      const openPrompt = () => waitFor('the sign-in prompt', async () => (await session.windowHandles()).find((handle) => handle !== main), 90_000);
      await openPrompt();
      const promptedAt = Date.now();
      await world!.api('PUT', '/__test/faults', {});
      // While it waits, the page stays in the session and keeps what it takes and what waits.
      const stalled = (await world!.held(session_id)).scans.length;
      await pause(8_000);
      expect(new URL(await session.url()).pathname).toBe('/scan_session');
      expect(await pageHoldsUnsentWork(session)).toBe(true);
      const whilePrompted = await world!.held(session_id);
      expect(whilePrompted.scans).toHaveLength(stalled);
      expect(whilePrompted.tags).toEqual([]);

      const prompt = await waitFor('the sign-in prompt to take the driver', async () => {
        const handle = await openPrompt();
        try {
          await session.switchToWindow(handle);
        } catch (error) {
          if (error instanceof WebDriverError && /no such window/.test(error.message)) return undefined;
          throw error;
        }
        return handle;
      }, 30_000);
      expect(await session.title()).toBe(SIGN_IN_PAGE);
      await session.execute('arguments[0].click()', await waitForNamed(session, 'Colin Clinician', 'button', 30_000, true));
      await waitFor('the prompt to close', async () => ((await session.windowHandles()).includes(prompt) ? undefined : true), 30_000);
      await session.switchToWindow(main);
      const signedInAgainAt = Date.now();

      await untilServerHolds(world!, session_id, 'scans after signing in again', (held) => held.scans.length >= stalled + 3 && held.tags.length > 0, 120_000);
      await press(session, 'Pause Scanning');
      await untilQueueDrained(session, 120_000);
      const shown = await uploadedScansShown(session);
      const held = await world!.held(session_id);
      const { distinct, inOrder, ids } = takenOnceInOrder(held.scans);
      console.log(
        `[faults] sign-in ended mid-session: prompt open ${Math.round((signedInAgainAt - promptedAt) / 1000)} s with ${stalled} scans on the server; ` +
          `${shown} scans taken, ${held.scans.length} on the server (${distinct} distinct), ${held.tags.length} tag`,
      );
      expect(new URL(await session.url()).pathname).toBe('/scan_session');
      expect(held.scans).toHaveLength(shown);
      expect(distinct).toBe(shown);
      expect(inOrder).toBe(true);
      expect(held.tags.map((tag) => [tag.tag_name, ids.indexOf(tag.scan_id) + 1])).toEqual([['Resting', 1]]);
    });
  });
});
