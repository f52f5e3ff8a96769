// The identity session's access token expiring in the middle of a scan
// session in the desktop program: the identity provider issues tokens that
// live only a little longer than the identity SDK's own margin, so every few
// seconds the page must renew its token to go on uploading.
import { existsSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PROGRAM, press } from './harness';
import { untilQueueDrained, untilServerHolds, uploadedScansShown, withPicture } from './sessionSteps';
import { signInAsClinician, startSessionThroughWizard, startSessionWorld, takenOnceInOrder, type SessionWorld } from './sessionWorld';

// The SDK treats a token as expired a minute before it is.
const TOKEN_LIFETIME_SECONDS = 75;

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
    const { session } = await world!.openProgram('healthy', 1);
    await withPicture(session, 'token-expiry', async () => {
      await signInAsClinician(session);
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
});
