// A desktop world for long sessions and their faults: the API stand-in runs in
// a process of its own (beside the other stand-ins) so that a test can stop it
// and start it again on the same database; the program's simulated Kestrin
// scans with shortened waits; the web process's memory can be read; and the
// window can be asked to close as a window manager asks (WM_DELETE_WINDOW).
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { PROGRAM, standInRequest, startDesktopWorld, type DesktopProgram } from './harness';

const IDENTITY = 'https://127.0.0.1:4200';

export interface HeldScan {
  scan_id: string;
  uploaded_at: number | string;
  measurement_time?: number;
  data: { matrix: { timestamp_ms: number }[][][] };
}

export interface HeldBySession {
  scans: HeldScan[];
  tags: { scan_id: string; tag_name: string; scan_tag_ref_id: string }[];
  notes: string | null;
}

export interface SessionProgram extends DesktopProgram {
  /** The process id of the program's web process. */
  webProcessPid(): number;
  /** The resident memory of the program's web process, in bytes. */
  webProcessMemory(): number;
  /** The process id of the program itself (the shell, apart from its web process). */
  programPid(): number;
  /** Asks the window to close, as the window manager's close button does. */
  requestClose(): void;
  /** Whether the program (the driver's child) is still running. */
  programRunning(): boolean;
  /** Whether a window of the program with this title is shown (a question of the shell). */
  windowShown(title: string): boolean;
  /** Closes that window as the window manager's close button does. */
  closeWindowNamed(title: string): void;
  /** Gives that window the keyboard and types these keys (xdotool's names) into it. */
  typeIntoWindowNamed(title: string, keys: string[]): void;
}

export interface SessionWorld {
  held(session_id: string): Promise<HeldBySession>;
  api(method: string, path: string, body?: unknown): Promise<unknown>;
  /** Ends every sign-in session the identity provider holds: tokens can no longer be renewed silently. */
  endSignInSessions(): Promise<void>;
  stopApi(): Promise<void>;
  startApi(): Promise<void>;
  /** `env`: more of the program's environment (a data folder of an earlier program, for one). */
  openProgram(kestrinScenario: string, scanWaitMs?: number, env?: NodeJS.ProcessEnv): Promise<SessionProgram>;
  close(): Promise<void>;
}

/** Window ids that xdotool finds on the world's display. */
function xdotoolOn(display: string, args: string[]): string[] {
  const found = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: 10_000 });
  if (found.error) throw new Error(`xdotool is needed to find the program's windows: ${found.error.message}`);
  return found.stdout.trim().split('\n').filter(Boolean);
}

function sendDeleteWindowOn(display: string, window: string): void {
  const sent = spawnSync('python3', ['-c', SEND_DELETE_WINDOW, window], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: 10_000 });
  if (sent.status !== 0) throw new Error(`the close request was not sent: ${sent.error?.message ?? sent.stderr}`);
}

/** Processes whose parent chain leads to `ancestor`, with their command names. */
function descendants(ancestor: number): { pid: number; name: string }[] {
  const parents = new Map<number, { parent: number; name: string }>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The name is in parentheses and may hold blanks; the parent follows the state.
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const parent = Number(stat.slice(close + 2).split(' ')[1]);
      parents.set(Number(entry), { parent, name });
    } catch {
      // gone meanwhile
    }
  }
  const found: { pid: number; name: string }[] = [];
  for (const [pid, { name }] of parents) {
    for (let up = parents.get(pid)?.parent; up !== undefined && up > 1; up = parents.get(up)?.parent) {
      if (up === ancestor) {
        found.push({ pid, name });
        break;
      }
    }
  }
  return found;
}

function residentBytes(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = /^VmRSS:\s+(\d+) kB/m.exec(status)?.[1];
  if (kib === undefined) throw new Error(`no resident size for process ${pid}`);
  return Number(kib) * 1024;
}

// WM_DELETE_WINDOW to the program's top-level window: what a window manager
// sends when its close button is pressed. Xvfb runs no window manager, so the
// test sends it itself (libX11 through Python's ctypes).
const SEND_DELETE_WINDOW = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('client', ClientMessage), ('pad', ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = int(sys.argv[1])
event.client.message_type = x.XInternAtom(display, b'WM_PROTOCOLS', 0)
event.client.format = 32
event.client.data[0] = x.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
if not x.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event)):
    sys.exit('the event was not sent')
x.XFlush(display)
x.XCloseDisplay(display)
`;

/**
 * The desktop world with the API stand-in apart, the identity provider's test
 * switch on and a home folder per program.
 */
export async function startSessionWorld({ accessTokenTtlSeconds }: { accessTokenTtlSeconds?: number } = {}): Promise<SessionWorld> {
  const world = await startDesktopWorld({
    apiApart: true,
    homePerProgram: true,
    standInEnv: {
      QUORVANE_IDENTITY_TEST_MODE: '1',
      ...(accessTokenTtlSeconds === undefined ? {} : { QUORVANE_IDENTITY_ACCESS_TOKEN_TTL_SECONDS: String(accessTokenTtlSeconds) }),
    },
  });
  return {
    api: world.api,
    stopApi: world.stopApi,
    startApi: world.startApi,
    close: world.close,
    async held(session_id) {
      return (await world.api('GET', `/__test/session?session_id=${session_id}`)) as HeldBySession;
    },
    async endSignInSessions() {
      await standInRequest('POST', `${IDENTITY}/__test/end-sessions`, world.certificate, {});
    },
    async openProgram(kestrinScenario, scanWaitMs, env = {}) {
      const opened = await world.openProgram(kestrinScenario, {
        ...(scanWaitMs === undefined ? {} : { QUORVANE_SIMULATED_KESTRIN_WAIT_MS: String(scanWaitMs) }),
        ...env,
      });
      const { display } = world;
      const driverPid = opened.driver.child.pid as number;
      const xdotool = (args: string[]) => xdotoolOn(display, args);
      const sendDeleteWindow = (window: string) => sendDeleteWindowOn(display, window);
      const programProcess = () => descendants(driverPid).find((p) => PROGRAM.endsWith(`/${p.name}`) || p.name === 'quorvane');
      const windowNamed = (title: string) => {
        const window = xdotool(['search', '--onlyvisible', '--name', `^${title}$`])[0];
        if (!window) throw new Error(`no window "${title}" on ${display}`);
        return window;
      };
      const webProcessPid = () => {
        const web = descendants(driverPid).filter((p) => p.name.startsWith('WebKitWebProces'));
        if (web.length !== 1) throw new Error(`expected one web process, found ${web.length}`);
        return web[0]!.pid;
      };
      return {
        ...opened,
        webProcessPid,
        webProcessMemory() {
          return residentBytes(webProcessPid());
        },
        programPid() {
          const program = programProcess();
          if (!program) throw new Error('the program is not running');
          return program.pid;
        },
        requestClose() {
          const program = programProcess();
          if (!program) throw new Error('the program is not running');
          const window = xdotool(['search', '--onlyvisible', '--pid', String(program.pid)])[0];
          if (!window) throw new Error(`no window of the program on ${display}`);
          sendDeleteWindow(window);
        },
        programRunning() {
          return programProcess() !== undefined;
        },
        windowShown(title) {
          return xdotool(['search', '--onlyvisible', '--name', `^${title}$`]).length > 0;
        },
        closeWindowNamed(title) {
          sendDeleteWindow(windowNamed(title));
        },
        typeIntoWindowNamed(title, keys) {
          const window = windowNamed(title);
          xdotool(['windowfocus', '--sync', window]);
          xdotool(['key', '--clearmodifiers', ...keys]);
        },
      };
    },
  };
}

/**
 * What the server holds is every scan taken exactly once: distinct ids, and in
 * the order the scans were taken (each scan's first sample later than the
 * previous scan's) when listed by upload time.
 */
export function takenOnceInOrder(scans: HeldScan[]): { distinct: number; inOrder: boolean; ids: string[] } {
  const byUpload = [...scans].sort((a, b) => Number(new Date(a.uploaded_at)) - Number(new Date(b.uploaded_at)));
  const firstSample = byUpload.map((scan) => scan.data.matrix[0]![0]![0]!.timestamp_ms);
  return {
    distinct: new Set(scans.map((scan) => scan.scan_id)).size,
    inOrder: firstSample.every((time, i) => i === 0 || time > firstSample[i - 1]!),
    ids: byUpload.map((scan) => scan.scan_id),
  };
}
