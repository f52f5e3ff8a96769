// One sign-in and one sign-out in the desktop program under Xvfb: the packaged
// production export (scripts/local-export, packaged into build/dev by the test
// command) on the shell's own origin quorvane://localhost, against the local
// stand-ins over HTTPS. The identity provider's test mode signs in as the
// clinician without a press; the program opens at "/auth/login", which starts
// the hosted sign-in at once.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  PROGRAM,
  REPOSITORY,
  getJson,
  portsInUse,
  screenshot,
  start,
  startXServer,
  userEnvironment,
  waitFor,
  type Running,
} from './harness';

const CLIENT_ID = 'Qv7dK2mRx9TfL4pWs8NbYc3HjA6eZu1G';
const APP_ORIGIN = 'quorvane://localhost';
const TSX = join(REPOSITORY, 'node_modules/.bin/tsx');

interface LoggedRequest {
  paths: string[];
  tokenScopes: string[] | null;
}

const missing = [
  ...(existsSync(PROGRAM) ? [] : [`the program ${PROGRAM} (the test command builds it)`]),
  ...(spawnSync('which', ['Xvfb']).status === 0 ? [] : ['Xvfb (scripts/setup installs it)']),
];
// On a developer's machine a missing program or display skips the test (the
// closing line of the test command counts it); in CI it is a failure.
const inCi = !['', '0', 'false'].includes((process.env.CI ?? '').toLowerCase());

if (missing.length > 0 && inCi) {
  it('finds the desktop program and Xvfb', () => {
    expect(missing).toEqual([]);
  });
}

describe.skipIf(missing.length > 0)('desktop program sign-in (WebKitGTK)', () => {
  let folder: string;
  let standIns: Running | undefined;
  let xServer: Running | undefined;
  let display: string;
  let certificate: string;
  const programs: Running[] = [];

  beforeAll(async () => {
    const busy = await portsInUse();
    if (busy.length > 0) throw new Error(`ports ${busy.join(', ')} are taken: stop the running stand-ins (scripts/run) first`);
    folder = mkdtempSync(join(tmpdir(), 'quorvane-desktop-sign-in-'));
    const data = join(folder, 'data');
    certificate = join(data, 'tls', 'localhost.crt');
    const env = { ...process.env, QUORVANE_DATA_DIR: data, QUORVANE_API_DATABASE: join(data, 'api.sqlite') };
    const seeded = spawnSync(TSX, [join(REPOSITORY, 'scripts/seed-development-records.ts')], { env, timeout: 60_000, encoding: 'utf8' });
    if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);
    standIns = start(TSX, [join(REPOSITORY, 'services/start.ts'), '--tls'], {
      ...env,
      QUORVANE_API_TEST_MODE: '1',
      QUORVANE_IDENTITY_TEST_MODE: '1',
      QUORVANE_IDENTITY_TEST_SIGN_IN_AS: 'clinician',
    });
    await waitFor('the stand-ins', () => {
      if (standIns?.child.exitCode !== null) throw new Error(`the stand-ins ended:\n${standIns?.output()}`);
      return standIns.output().includes('[services] api listening on https://') ? true : undefined;
    }, 60_000);
    ({ display, server: xServer } = await startXServer());
  });

  afterAll(async () => {
    for (const program of programs) await program.stop();
    await xServer?.stop();
    await standIns?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  function openProgram(startUrl: string): Running {
    const program = start(PROGRAM, [], {
      ...userEnvironment(join(folder, 'home')),
      DISPLAY: display,
      QUORVANE_SHELL_REPORT_LOAD: '1',
      QUORVANE_DEV_TRUSTED_CERTIFICATE: certificate,
      QUORVANE_DEV_START_URL: startUrl,
      QUORVANE_SIMULATED_KESTRIN: 'healthy',
    });
    programs.push(program);
    return program;
  }

  async function apiRequests(): Promise<LoggedRequest[]> {
    return (await getJson('https://127.0.0.1:4100/__test/requests', certificate)) as LoggedRequest[];
  }

  it('signs in on the custom-scheme callback, calls the API with the token, and signs out back to the landing page', async () => {
    const signIn = openProgram('/auth/login');
    const failIfEnded = () => {
      if (signIn.child.exitCode !== null) throw new Error(`the program ended:\n${signIn.output()}`);
    };
    // The identity provider's answer arrives on the application's own callback page.
    await waitFor('the sign-in callback', () => {
      failIfEnded();
      return /page-load-finished quorvane:\/\/localhost\/auth\/authorize\.html\?code=[^&\s]+&state=/.test(signIn.output()) || undefined;
    }, 60_000);
    // The clinician has one clinic: the program lists its patients with the API token it was given.
    const patientsCall = await waitFor('the clinic patients call', async () => {
      failIfEnded();
      return (await apiRequests()).find((entry) => entry.paths.includes('clinics.list_patients'));
    }, 60_000);
    expect(patientsCall.tokenScopes).toEqual(expect.arrayContaining(['list:patients', 'list:clinics']));
    if (process.env.QUORVANE_E2E_SCREENSHOT) {
      // Time for the answer to be drawn; only the picture waits on it.
      await new Promise((resolve) => setTimeout(resolve, 2_000));
      screenshot(display, process.env.QUORVANE_E2E_SCREENSHOT);
    }
    await signIn.stop();

    // Sign-out as the SDK sends it: the provider ends the session and returns to the registered page.
    const returnTo = `${APP_ORIGIN}/index.html`;
    const signOut = openProgram(
      `https://localhost:4200/v2/logout?client_id=${CLIENT_ID}&returnTo=${encodeURIComponent(returnTo)}`,
    );
    await waitFor('the sign-out return page', () => {
      if (signOut.child.exitCode !== null) throw new Error(`the program ended:\n${signOut.output()}`);
      return signOut.output().includes(`page-load-finished ${returnTo}\n`) || undefined;
    }, 60_000);
    await signOut.stop();
  });
});
