// The desktop program driven through WebKitGTK's own WebDriver (WebKitWebDriver)
// under an X server of its own, against the local stand-ins over HTTPS (the
// ports the packaged local export was built with), with the simulated Kestrin.
import { execFile, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { PROGRAM, REPOSITORY, standInPortsTaken, start, startXServer, userEnvironment, waitFor, type Running } from './processes';
import { ensureLocalCertificate } from '../../../../services/tls';
import { WebDriverSession, type Element } from './webdriver';

export { PROGRAM, waitFor };

/** What these tests need that this machine lacks: the program, an X server, WebKitGTK's driver. */
export const missing = [
  ...(existsSync(PROGRAM) ? [] : [`the program ${PROGRAM} (build build/dev: docs/DEVELOPMENT.md)`]),
  ...(spawnSync('which', ['Xvfb']).status === 0 ? [] : ['Xvfb']),
  ...(spawnSync('which', ['WebKitWebDriver']).status === 0 ? [] : ['WebKitWebDriver (Debian package webkit2gtk-driver)']),
];
// Away from CI a machine without them skips these tests; in CI that is a failure, never a quiet skip.
export const inCi = !!process.env.CI && process.env.CI !== 'false' && process.env.CI !== '0';
export const skipDesktopTests = missing.length > 0 && !inCi;

const TSX = join(REPOSITORY, 'node_modules/.bin/tsx');
const STAND_INS = join(REPOSITORY, 'services/start.ts');
export const APP_ORIGIN = 'quorvane://localhost';
export const API = 'https://127.0.0.1:4100';

/** A request to a stand-in, trusting only their certificate. */
export function standInRequest(method: string, url: string, certificatePath: string, body?: unknown): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const req = request(
      url,
      // The stand-ins' test controls take JSON only, with or without a body.
      { method, ca: readFileSync(certificatePath), timeout: 10_000, headers: { 'content-type': 'application/json' } },
      (res) => {
        let text = '';
        res.on('data', (chunk: Buffer) => (text += chunk.toString()));
        res.on('end', () => {
          if ((res.statusCode ?? 500) >= 400) reject(new Error(`${method} ${url}: ${res.statusCode} ${text}`));
          else resolve(text ? JSON.parse(text) : undefined);
        });
      },
    );
    req.on('timeout', () => req.destroy(new Error(`no answer from ${url}`)));
    req.on('error', reject);
    if (body !== undefined) req.write(JSON.stringify(body));
    req.end();
  });
}

export interface DesktopWorld {
  folder: string;
  certificate: string;
  display: string;
  api(method: string, path: string, body?: unknown): Promise<unknown>;
  /** Stops the API stand-in; only a world started with `apiApart`. */
  stopApi(): Promise<void>;
  /** Starts the API stand-in again on the same database; only a world started with `apiApart`. */
  startApi(): Promise<void>;
  /** Starts the program for one WebDriver session; the session's end closes it. */
  openProgram(kestrinScenario?: string, env?: NodeJS.ProcessEnv): Promise<DesktopProgram>;
  close(): Promise<void>;
}

export interface DesktopProgram {
  session: WebDriverSession;
  driver: Running;
  close(): Promise<void>;
}

export interface DesktopWorldOptions {
  /**
   * The API stand-in in a process of its own, beside the other stand-ins,
   * so that a test can stop it and start it again on the same database.
   */
  apiApart?: boolean;
  /** Settings of the other stand-ins (the identity provider's test switch, its tokens' lifetime). */
  standInEnv?: NodeJS.ProcessEnv;
  /** Each program with a home folder of its own, so that none finds another's stored sign-in. */
  homePerProgram?: boolean;
}

/** The stand-ins (seeded with the development records) and an X server. */
export async function startDesktopWorld(options: DesktopWorldOptions = {}): Promise<DesktopWorld> {
  // The packaged export names fixed ports: another run of the stand-ins (the
  // run command, another test run) that holds one is named at once, rather
  // than waited for, so that a run that cannot start says why straight away.
  await refuseTakenPorts();
  try {
    return await startDesktopWorldOnce(options);
  } catch (error) {
    // Taken between the check and the start.
    if (/EADDRINUSE/.test(String(error))) await refuseTakenPorts();
    throw error;
  }
}

async function refuseTakenPorts(): Promise<void> {
  const taken = await standInPortsTaken();
  if (taken.length === 0) return;
  throw new Error(
    `the stand-ins' ports are taken: ${taken.map(({ port, holder }) => `${port} by ${holder}`).join('; ')}. ` +
      'Stop that process (the run command\'s stand-ins, or another test run), or run the desktop tests in a network namespace of their own',
  );
}

async function startDesktopWorldOnce({ apiApart = false, standInEnv = {}, homePerProgram = false }: DesktopWorldOptions): Promise<DesktopWorld> {
  const folder = mkdtempSync(join(tmpdir(), 'quorvane-desktop-webdriver-'));
  const data = join(folder, 'data');
  const certificate = join(data, 'tls', 'localhost.crt');
  // The certificate is made here, before any stand-in starts, and Node is told
  // to trust it from the start: the stand-ins then need not run themselves
  // again to trust it, which doubled the time each took to start.
  ensureLocalCertificate(join(data, 'tls'));
  const env = {
    ...process.env,
    QUORVANE_DATA_DIR: data,
    QUORVANE_API_DATABASE: join(data, 'api.sqlite'),
    NODE_EXTRA_CA_CERTS: certificate,
  };
  const running: Running[] = [];
  const programs: DesktopProgram[] = [];
  let apiProcess: Running | undefined;
  let display = '';
  /** Starts stand-ins, handing over the process at once so that a failed start is still stopped. */
  const standIns = async (names: string[], listener: string, started: (standIn: Running) => void) => {
    const standIn = start(TSX, [STAND_INS, '--tls', ...names], { ...env, ...standInEnv, QUORVANE_API_TEST_MODE: '1' });
    started(standIn);
    await waitFor(`the ${listener} stand-in`, () => {
      if (standIn.child.exitCode !== null) throw new Error(`the stand-ins ended:\n${standIn.output()}`);
      return standIn.output().includes(`[services] ${listener} listening on https://`) ? true : undefined;
    }, 60_000);
  };
  const api = (method: string, path: string, body?: unknown) => standInRequest(method, `${API}${path}`, certificate, body);
  const apartOnly = (what: string) => {
    if (!apiApart) throw new Error(`${what} needs a world started with apiApart`);
  };
  const world: DesktopWorld = {
    folder,
    certificate,
    get display() {
      return display;
    },
    api,
    async stopApi() {
      apartOnly('stopping the API stand-in');
      await apiProcess?.stop();
      apiProcess = undefined;
    },
    async startApi() {
      apartOnly('starting the API stand-in');
      await standIns(['api'], 'api', (standIn) => (apiProcess = standIn));
    },
    async openProgram(kestrinScenario = 'healthy', programEnv: NodeJS.ProcessEnv = {}) {
      const home = join(folder, homePerProgram ? `home-${programs.length}` : 'home');
      const { driver, driverUrl } = await startDriver({
        ...userEnvironment(home),
        DISPLAY: display,
        QUORVANE_DEV_TRUSTED_CERTIFICATE: certificate,
        QUORVANE_SIMULATED_KESTRIN: kestrinScenario,
        ...programEnv,
      });
      const session = await WebDriverSession.create(driverUrl, {
        'webkitgtk:browserOptions': { binary: PROGRAM, args: ['--automation'] },
      }).catch(async (error: unknown) => {
        await driver.stop();
        throw error;
      });
      const program: DesktopProgram = {
        session,
        driver,
        async close() {
          await session.close();
          // The program belongs to the driver's process group; stopping the group ends both.
          await driver.stop();
        },
      };
      programs.push(program);
      return program;
    },
    async close() {
      for (const program of programs) await program.close();
      await apiProcess?.stop();
      for (const process of running.reverse()) await process.stop();
      rmSync(folder, { recursive: true, force: true });
    },
  };
  // The development records are seeded while the X server and the other
  // stand-ins start: only the API stand-in reads them, and it reads the
  // identity provider's keys only when the first request comes.
  const keep = (standIn: Running) => void running.push(standIn);
  const parts = await Promise.allSettled([
    seed(env).then(() => (apiApart ? world.startApi() : standIns([], 'api', keep))),
    ...(apiApart ? [standIns(['release', 'error-reporting', 'identity', 'inference'], 'identity', keep)] : []),
    startXServer().then((x) => {
      running.push(x.server);
      display = x.display;
    }),
  ]);
  const failed = parts.find((part): part is PromiseRejectedResult => part.status === 'rejected');
  try {
    if (failed) throw failed.reason;
    return world;
  } catch (error) {
    await world.close();
    throw error;
  }
}

/** The development records in the API stand-in's database, before it starts. */
function seed(env: NodeJS.ProcessEnv): Promise<void> {
  return new Promise((resolve, reject) => {
    execFile(TSX, [join(REPOSITORY, 'scripts/seed-development-records.ts')], { env, timeout: 60_000 }, (error, _stdout, stderr) => {
      if (error) reject(new Error(`seeding failed: ${stderr || error.message}`));
      else resolve();
    });
  });
}

/**
 * WebKit's WebDriver server on a free port, with the environment it starts
 * the program with. A server that does not answer (on a busy machine, or a
 * port another process took first) is stopped, and another port tried.
 */
async function startDriver(env: NodeJS.ProcessEnv): Promise<{ driver: Running; driverUrl: string }> {
  for (let attempt = 1; ; attempt++) {
    const port = 4700 + Math.floor(Math.random() * 2000);
    const driver = start('WebKitWebDriver', [`--port=${port}`], env);
    const driverUrl = `http://127.0.0.1:${port}`;
    try {
      await waitFor('the WebDriver server', async () => {
        if (driver.child.exitCode !== null) throw new Error(`WebKitWebDriver ended:\n${driver.output()}`);
        const ready = await fetch(`${driverUrl}/status`, { signal: AbortSignal.timeout(5_000) }).then((r) => r.ok).catch(() => false);
        return ready || undefined;
      }, 30_000);
      return { driver, driverUrl };
    } catch (error) {
      await driver.stop();
      if (attempt >= 3) throw new Error(`${String(error)} on port ${port}; it wrote:\n${driver.output()}`);
    }
  }
}

/**
 * The world of one test file, with the development records only: started
 * before its tests and closed after them. Without the program, Xvfb or the
 * driver, the file's tests are skipped away from CI (`describe.skipIf(skipDesktopTests)`)
 * and fail in CI.
 */
export function desktopWorldOfFile(options: DesktopWorldOptions = {}): () => DesktopWorld {
  let world: DesktopWorld | undefined;
  beforeAll(async () => {
    if (skipDesktopTests) return;
    if (missing.length > 0) throw new Error(`cannot run without ${missing.join(', ')}`);
    world = await startDesktopWorld(options);
  }, 180_000);
  afterAll(async () => {
    await world?.close();
  });
  return () => {
    if (!world) throw new Error('the desktop world has not started');
    return world;
  };
}

/**
 * Signs in as the seeded clinician on the identity provider's page: pressing
 * "Log in" first on the landing page, or on the page a start at "/auth/login"
 * went to at once.
 */
export async function signInAsClinician(session: WebDriverSession, { pressLogIn }: { pressLogIn: boolean }): Promise<void> {
  if (pressLogIn) {
    // A fresh program's first page can be slow to come on a busy machine; a
    // failure says what the window showed instead.
    await press(session, 'Log in', 90_000).catch(async (error: unknown) => {
      throw new Error(`${error instanceof Error ? error.message : String(error)}; the window showed ${await windowShown(session)}`);
    });
  }
  await chooseClinicianOnProvider(session);
  await waitForUrl(session, (url) => url.protocol === 'quorvane:' && url.pathname === '/patients');
}

/** What the window shows, for a failure's message: its address, load state and the start of its drawn tree. */
export function windowShown(session: WebDriverSession): Promise<string> {
  return session
    .execute<string>('return `${location.href} ${document.readyState}: ${document.getElementById("root")?.innerHTML.slice(0, 300)}`')
    .catch((cause: unknown) => `(the page could not be read: ${String(cause)})`);
}

/** On the identity provider's sign-in page, once the program has gone there, chooses the seeded clinician. */
export async function chooseClinicianOnProvider(session: WebDriverSession): Promise<void> {
  await waitForUrl(session, (url) => url.port === '4200');
  await waitFor('the clinician chosen on the sign-in page', async () => {
    // A press that went through has taken the program off the provider's page.
    if (new URL(await session.url()).port !== '4200') return true;
    try {
      await session.click(await waitForNamed(session, 'Colin Clinician', 'button', 30_000, true));
      return true;
    } catch (error) {
      // WebKit's driver fails a click on an element whose page is being
      // replaced ("Could not parse element file upload information"): the
      // provider's page is found again and pressed once it stays.
      if (!(error instanceof Error && /stale element|Could not parse element/.test(error.message))) throw error;
      await new Promise((resolve) => setTimeout(resolve, 1_000));
      return undefined;
    }
  }, 60_000);
}

// Finds a shown element by its visible name, as a person reads it: the icon
// font's glyphs (private-use characters) and extra spaces left out.
const FIND_BY_NAME = `
  const [name, selector, prefix] = arguments;
  const clean = (text) => (text || '').replace(/[\\uE000-\\uF8FF]/g, '').replace(/\\s+/g, ' ').trim();
  for (const element of document.querySelectorAll(selector)) {
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const text = clean(element.textContent);
    if (text === name || (prefix && text.startsWith(name)) || element.getAttribute('aria-label') === name) return element;
  }
  return null;
`;

const CONTROLS = 'button, a, [role="button"], [role="menuitem"], [role="menuitemcheckbox"], [role="tab"]';

/** Waits for a shown element matching `selector` whose visible name is `name`. */
export async function waitForNamed(session: WebDriverSession, name: string, selector = '*', limitMs = 30_000, prefix = false): Promise<Element> {
  return waitFor(
    `"${name}" (${selector})`,
    async () => (await session.execute<Element | null>(FIND_BY_NAME, name, selector, prefix)) ?? undefined,
    limitMs,
  );
}

/**
 * Presses the control named `name`. A control still covered (by a page fading
 * in, a toast, a closing menu) is pressed again until it can be, within the limit.
 */
export async function press(session: WebDriverSession, name: string, limitMs = 30_000): Promise<void> {
  await waitFor(`a press on "${name}"`, async () => {
    const control = await waitForNamed(session, name, CONTROLS, limitMs);
    try {
      await session.click(control);
      return true;
    } catch (error) {
      if (error instanceof Error && /element click intercepted|stale element/.test(error.message)) return undefined;
      throw error;
    }
  }, limitMs);
}

export async function waitForText(session: WebDriverSession, text: string, limitMs?: number): Promise<Element> {
  return waitForNamed(session, text, 'p, span, div, td, h1, h2, label, [role="status"], [role="cell"]', limitMs);
}

export async function waitForUrl(session: WebDriverSession, test: (url: URL) => boolean, limitMs = 60_000): Promise<URL> {
  return waitFor('the address', async () => {
    const url = new URL(await session.url());
    return test(url) ? url : undefined;
  }, limitMs);
}

export async function saveScreenshot(session: WebDriverSession, file: string): Promise<void> {
  writeFileSync(file, await session.screenshot());
}
