// Fresh programs one after another, each with a home folder of its own, as
// on a clinic's first days: every one must draw its landing page. The first
// page's code arriving at the wrong moment once left the window on the
// loading page for good.
import { afterAll, beforeAll, describe, it } from 'vitest';
import { press, skipDesktopTests, startDesktopWorld, type DesktopWorld } from './harness';

let world: DesktopWorld | undefined;
beforeAll(async () => {
  if (skipDesktopTests) return;
  world = await startDesktopWorld({ homePerProgram: true });
}, 180_000);
afterAll(async () => {
  await world?.close();
});

describe.skipIf(skipDesktopTests)('fresh desktop programs', () => {
  it('each draws the landing page', async () => {
    const programs = Number(process.env.QUORVANE_FRESH_STARTS ?? 6);
    for (let i = 0; i < programs; i++) {
      const program = await world!.openProgram();
      await press(program.session, 'Log in', 60_000).catch(async (error: unknown) => {
        const shown = await program.session
          .execute<string>('return `${location.href} ${document.readyState}: ${document.getElementById("root")?.innerHTML.slice(0, 300)}`')
          .catch((cause: unknown) => `(the page could not be read: ${String(cause)})`);
        throw new Error(`program ${i + 1} of ${programs}: ${String(error)}; the window showed ${shown}`);
      });
      await program.close();
    }
  });
});
