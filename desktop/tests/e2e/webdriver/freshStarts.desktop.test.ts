// Fresh programs one after another, each with a home folder of its own, as
// on a clinic's first days: every one must draw its landing page. The first
// page's code arriving at the wrong moment once left the window on the
// loading page for good. The landing page arrives drawn in its HTML, so the
// press must also take the program to the identity provider: the page's code
// took over and ran it.
import { describe, it } from 'vitest';
import { desktopWorldOfFile, press, skipDesktopTests, waitForUrl, windowShown } from './harness';

const world = desktopWorldOfFile({ homePerProgram: true });

describe.skipIf(skipDesktopTests)('fresh desktop programs', () => {
  it('each draws the landing page', async () => {
    const programs = Number(process.env.QUORVANE_FRESH_STARTS ?? 6);
    for (let i = 0; i < programs; i++) {
      const program = await world().openProgram();
      const pressed = async () => {
        await press(program.session, 'Log in', 60_000);
        await waitForUrl(program.session, (url) => url.port === '4200');
      };
      await pressed().catch(async (error: unknown) => {
        throw new Error(`program ${i + 1} of ${programs}: ${String(error)}; the window showed ${await windowShown(program.session)}`);
      });
      await program.close();
    }
  });
});
