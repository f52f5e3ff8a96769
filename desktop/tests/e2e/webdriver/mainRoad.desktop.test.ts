// The clinician's main road in the desktop program itself (WebKitGTK under
// Xvfb, driven through WebKitWebDriver), with the simulated Kestrin and the
// local stand-ins: sign in, open a patient, start a session through the
// wizard, scan live until two scans are uploaded, tag one, write a note,
// leave, reopen the session from the past sessions and find it all again;
// then one scan on the single-scan screen.
import { describe, expect, it } from 'vitest';
import { desktopWorldOfFile, press, signInAsClinician, skipDesktopTests, waitFor, waitForNamed, waitForText, waitForUrl } from './harness';
import { MARA_QUINN, openWorkspaceThroughWizard, pageHoldsUnsentWork, RIVERSIDE, SIGN_IN_START, tagScan, untilQueueDrained, withPicture } from './sessionSteps';
import type { HeldBySession } from './sessionWorld';
import type { WebDriverSession } from './webdriver';

// The simulated Kestrin's waits, shortened from a scan of some 26 seconds to
// one of about 5: still longer than the page's upload tick (2 s), so each scan
// is sent before the next is taken, as in a clinic, and "Scanning..." stays
// on the single-scan screen for seconds.
const SCAN_WAIT_MS = '17';
const SCANS = { ...SIGN_IN_START, QUORVANE_SIMULATED_KESTRIN_WAIT_MS: SCAN_WAIT_MS };
const NOTE = 'Rested ten minutes before the first scan.';

const world = desktopWorldOfFile();

/** In-app navigation, as a link does it: the page keeps its sign-in. */
async function goInApp(session: WebDriverSession, path: string): Promise<void> {
  await session.execute('window.history.pushState({}, "", arguments[0]); window.dispatchEvent(new PopStateEvent("popstate"));', path);
}

describe.skipIf(skipDesktopTests)('the clinician\'s main road in the desktop program (WebKitWebDriver)', () => {
  it('runs a session from the wizard to two tagged, noted scans, and finds them again from the past sessions', async () => {
    const { session } = await world().openProgram('healthy', SCANS);
    const held = async (session_id: string) => (await world().api('GET', `/__test/session?session_id=${session_id}`)) as HeldBySession;
    await withPicture(session, 'main-road', async () => {
      // The program opens at "/auth/login" (SIGN_IN_START), which starts the hosted sign-in at once.
      await signInAsClinician(session, { pressLogIn: false });
      const workspace = await openWorkspaceThroughWizard(session);
      const session_id = workspace.searchParams.get('session_id')!;
      expect(workspace.searchParams.get('patient_id')).toBe(MARA_QUINN);

      // Live scanning.
      await press(session, 'Start Scanning');
      await waitFor('two uploaded scans', async () => ((await held(session_id)).scans.length >= 2 ? true : undefined), 150_000);
      await press(session, 'Pause Scanning');
      // A scan under way when paused still finishes and is uploaded; none starts after it.
      await untilQueueDrained(session, 90_000);
      const uploaded = (await held(session_id)).scans.length;
      await new Promise((resolve) => setTimeout(resolve, 3_000)); // past two of the page's control ticks (1.25 s)
      expect(await pageHoldsUnsentWork(session)).toBe(false);
      expect((await held(session_id)).scans).toHaveLength(uploaded);
      await waitForNamed(session, String(uploaded), 'td', 30_000);
      await waitForNamed(session, '1', 'td');
      // The zone graph has a point per uploaded scan on each of its lines.
      await waitFor('the graph\'s points', async () => {
        const [lines, dots] = await session.execute<[number, number]>(
          'const graph = document.querySelector("[id^=tile-layout-][id$=-component-renderer] .zone-graph-lines");' +
            'return graph ? [graph.querySelectorAll(".zone-graph-line").length, graph.querySelectorAll(".zone-graph-line-dots circle").length] : [0, 0];',
        );
        return lines > 0 && dots === lines * uploaded ? true : undefined;
      }, 30_000);

      // Tag the first scan, by keyboard: the driver's pointer jumps straight to an item, which closes a submenu on the way.
      await tagScan(session, 1, 'Resting');
      await waitFor('the tag on the server', async () => ((await held(session_id)).tags.length === 1 ? true : undefined), 30_000);
      await waitForNamed(session, 'Resting', 'td', 30_000);

      // A note on the records tab.
      await press(session, 'Records');
      await session.type(await waitForNamed(session, '', '#notes', 30_000, true), NOTE);
      await press(session, 'Save Notes');
      await waitFor('the note on the server', async () => ((await held(session_id)).notes === NOTE ? true : undefined), 30_000);

      // Leave, and come back through the patient's past sessions.
      await press(session, 'Back');
      await waitForUrl(session, (url) => url.pathname === '/patient');
      await press(session, 'View past sessions');
      await session.click(await waitForNamed(session, 'Standard Check-up', 'td', 30_000));
      await waitForUrl(session, (url) => url.pathname === '/scan_session' && url.searchParams.get('session_id') === session_id);
      await waitForNamed(session, String(uploaded), 'td', 30_000);
      await waitForNamed(session, 'Resting', 'td');
      await press(session, 'Records');
      const notes = await waitForNamed(session, '', '#notes', 30_000, true);
      expect(await session.execute<string>('return arguments[0].value', notes)).toBe(NOTE);
      const serverSide = await held(session_id);
      expect(serverSide.scans).toHaveLength(uploaded);
      expect(serverSide.tags.map((tag) => tag.tag_name)).toEqual(['Resting']);
    });
  });

  it('takes one scan on the single-scan screen and returns to the patient', async () => {
    const { session } = await world().openProgram('healthy', SCANS);
    await withPicture(session, 'single-scan', async () => {
      await signInAsClinician(session, { pressLogIn: false });
      await world().api('DELETE', '/__test/requests');
      await goInApp(session, `/usb_scan?clinic_id=${RIVERSIDE}&patient_id=${MARA_QUINN}`);
      await waitForText(session, 'Scanning...');
      await waitForUrl(session, (url) => url.pathname === '/patient', 90_000);
      expect(new URL(await session.url()).search).toBe(`?patient_id=${MARA_QUINN}&clinic_id=${RIVERSIDE}`);
      const log = (await world().api('GET', '/__test/requests')) as { paths: string[] }[];
      expect(log.filter((entry) => entry.paths.includes('scans.upload'))).toHaveLength(1);
    });
  });
});
