// Processes of the desktop tests: the stand-ins, an X server, the driver and the
// program, each in its own process group so that stopping one ends all it
// started. Every wait is bounded.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { createServer } from 'node:net';
import { request } from 'node:https';
import { join } from 'node:path';

export const REPOSITORY = join(import.meta.dirname, '../../../..');
/** The development build's program (another build's with QUORVANE_DESKTOP_PROGRAM). */
export const PROGRAM = process.env.QUORVANE_DESKTOP_PROGRAM || join(REPOSITORY, 'build/dev/desktop/quorvane');
/** The ports the local export (scripts/local-export) was built with. */
export const STAND_IN_PORTS = [4100, 4200, 4300, 4310, 4320];

export interface Running {
  child: ChildProcess;
  output(): string;
  stop(): Promise<void>;
}

export function start(command: string, args: string[], env: NodeJS.ProcessEnv): Running {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  return {
    child,
    output: () => output,
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      try {
        process.kill(-(child.pid as number), 'SIGTERM');
      } catch {
        return;
      }
      const killed = setTimeout(() => {
        try {
          process.kill(-(child.pid as number), 'SIGKILL');
        } catch {
          // already gone
        }
      }, 5_000);
      await exited;
      clearTimeout(killed);
    },
  };
}

export async function waitFor<T>(what: string, check: () => Promise<T | undefined> | T | undefined, limitMs: number): Promise<T> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** An X server of its own on a free display; resolves to the display name. */
export async function startXServer(): Promise<{ display: string; server: Running }> {
  const server = start('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], process.env);
  const number = await waitFor('Xvfb to choose a display', () => /^(\d+)\s*$/m.exec(server.output())?.[1], 20_000);
  return { display: `:${number}`, server };
}

/** A GET to a stand-in, trusting only their certificate. */
export function getJson(url: string, certificatePath: string): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const req = request(url, { ca: readFileSync(certificatePath), timeout: 5_000 }, (res) => {
      let body = '';
      res.on('data', (chunk: Buffer) => (body += chunk.toString()));
      res.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch (error) {
          reject(error);
        }
      });
    });
    req.on('timeout', () => req.destroy(new Error(`no answer from ${url}`)));
    req.on('error', reject);
    req.end();
  });
}

/** HOME and the XDG folders of one program run, inside `folder`. */
export function userEnvironment(folder: string): NodeJS.ProcessEnv {
  for (const dir of ['Downloads', '.config', '.local/share', '.cache', 'runtime']) mkdirSync(join(folder, dir), { recursive: true, mode: 0o700 });
  const env: NodeJS.ProcessEnv = {};
  for (const [name, value] of Object.entries(process.env)) {
    if (name !== 'HOME' && !name.startsWith('XDG_')) env[name] = value;
  }
  return {
    ...env,
    HOME: folder,
    XDG_CONFIG_HOME: join(folder, '.config'),
    XDG_DATA_HOME: join(folder, '.local/share'),
    XDG_CACHE_HOME: join(folder, '.cache'),
    XDG_RUNTIME_DIR: join(folder, 'runtime'),
  };
}

/** Saves what the X server shows, for looking at a failure (imagemagick). */
export function screenshot(display: string, file: string): void {
  spawnSync('import', ['-display', display, '-window', 'root', file], { timeout: 20_000, stdio: 'ignore' });
}

export interface TakenPort {
  port: number;
  /** The process listening on it, as "name (pid N): command line", or what could be found of it. */
  holder: string;
}

/**
 * The stand-ins' ports that another process already listens on, each with
 * that process: the stand-ins listen on 127.0.0.1, so a port counts as taken
 * when a listener there cannot be opened.
 */
export async function standInPortsTaken(): Promise<TakenPort[]> {
  const taken: number[] = [];
  for (const port of STAND_IN_PORTS) {
    if (!(await canListen(port))) taken.push(port);
  }
  return taken.map((port) => ({ port, holder: portHolder(port) }));
}

function canListen(port: number): Promise<boolean> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', (error: NodeJS.ErrnoException) => (error.code === 'EADDRINUSE' ? resolve(false) : reject(error)));
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => server.close(() => resolve(true)));
  });
}

/**
 * Who listens on `port`: the listening socket's inode from /proc/net/tcp and
 * tcp6 (the network namespace of this process), then the process holding a
 * descriptor on that socket.
 */
export function portHolder(port: number): string {
  const sockets = new Map<string, string>();
  for (const table of ['/proc/net/tcp', '/proc/net/tcp6']) {
    let text = '';
    try {
      text = readFileSync(table, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
      const fields = line.trim().split(/\s+/);
      if (fields.length < 10 || fields[3] !== '0A') continue;
      if (Number.parseInt(fields[1]!.split(':')[1]!, 16) === port) sockets.set(fields[9]!, fields[7]!);
    }
  }
  if (sockets.size === 0) return 'a process not found in /proc/net/tcp';
  const wanted = new Set([...sockets.keys()].map((inode) => `socket:[${inode}]`));
  const holders: string[] = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    let descriptors: string[];
    try {
      descriptors = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;
    }
    const holds = descriptors.some((fd) => {
      try {
        return wanted.has(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;
      }
    });
    if (holds) holders.push(describeProcess(pid));
  }
  if (holders.length > 0) return holders.join(', ');
  const users = [...new Set(sockets.values())].join(', ');
  return `a process of user id ${users} that this user cannot see (socket inode ${[...sockets.keys()].join(', ')})`;
}

function describeProcess(pid: string): string {
  const read = (file: string) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, 'utf8');
    } catch {
      return '';
    }
  };
  const name = read('comm').trim() || '?';
  const command = read('cmdline').split('\0').filter(Boolean).join(' ');
  return `${name} (pid ${pid})${command ? `: ${command.length > 160 ? `${command.slice(0, 160)}...` : command}` : ''}`;
}
