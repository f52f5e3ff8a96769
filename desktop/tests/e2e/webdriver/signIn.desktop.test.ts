// One sign-in and one sign-out in the desktop program under Xvfb, driven
// through WebKitWebDriver: the packaged production export (scripts/local-export,
// packaged into build/dev by the test command) on the shell's own origin
// quorvane://localhost, against the local stand-ins over HTTPS. The clinician
// is chosen on the identity provider's page and signs out with the account
// screen's button.
import { describe, expect, it } from 'vitest';
import { chooseClinicianOnProvider, desktopWorldOfFile, press, skipDesktopTests, waitFor, waitForNamed, waitForUrl } from './harness';

interface LoggedRequest {
  paths: string[];
  tokenScopes: string[] | null;
}

const world = desktopWorldOfFile();

describe.skipIf(skipDesktopTests)('desktop program sign-in (WebKitGTK)', () => {
  it('signs in on the custom-scheme callback, calls the API with the token, and signs out back to the landing page', async () => {
    // "/auth/login" starts the hosted sign-in at once, without the landing page's release check.
    const { session, driver } = await world().openProgram('healthy', { QUORVANE_SHELL_REPORT_LOAD: '1', QUORVANE_DEV_START_URL: '/auth/login' });
    await chooseClinicianOnProvider(session);

    // The identity provider's answer arrives on the application's own callback page.
    await waitFor('the sign-in callback', () =>
      /page-load-finished quorvane:\/\/localhost\/auth\/authorize\.html\?code=[^&\s]+&state=/.test(driver.output()) || undefined, 60_000);
    // The clinician has one clinic: the program lists its patients with the API token it was given.
    await waitForUrl(session, (url) => url.protocol === 'quorvane:' && url.pathname === '/patients');
    const patientsCall = await waitFor('the clinic patients call', async () =>
      ((await world().api('GET', '/__test/requests')) as LoggedRequest[]).find((entry) => entry.paths.includes('clinics.list_patients')), 60_000);
    expect(patientsCall.tokenScopes).toEqual(expect.arrayContaining(['list:patients', 'list:clinics']));

    // Sign-out with the account screen's button: the provider ends the session and returns to the registered page.
    await press(session, 'Account');
    await waitForUrl(session, (url) => url.pathname === '/account');
    await press(session, 'Sign Out');
    await waitFor('the sign-out return page', () => driver.output().includes('page-load-finished quorvane://localhost/index.html\n') || undefined, 60_000);
    await waitForNamed(session, 'Log in', 'button');
  });
});
