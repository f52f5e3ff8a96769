// Starts the local stand-ins for the remote services: `npm run services` starts
// all of them, `npm run services -- release identity` only those named. Each
// stand-in's module exports start(options) resolving to { url, close }; add a
// stand-in with one line in the list below. Named together, they run in a
// process each, so one that ends leaves the others serving.
//
// `--tls` (or QUORVANE_STAND_INS_TLS=1) serves every stand-in over HTTPS, as
// production builds of the web client require, with a self-signed certificate
// for localhost and 127.0.0.1 kept in the local data folder (printed at start;
// the desktop development build trusts it through
// QUORVANE_DEV_TRUSTED_CERTIFICATE). The identity provider's issuer becomes
// https://localhost:4200/.
import { spawn } from 'node:child_process';
import path from 'node:path';
import type { RunningStandIn } from './listen.ts';
import { TLS_CERTIFICATE_VARIABLE, TLS_KEY_VARIABLE, ensureLocalCertificate } from './tls';

interface StandInModule {
  start(options?: Record<string, never>): Promise<RunningStandIn>;
}

const standIns: Array<{ name: string; load: () => Promise<StandInModule> }> = [
  { name: 'release', load: () => import('./release/src/index.ts') },
  { name: 'error-reporting', load: () => import('./error-reporting/src/index.ts') },
  { name: 'identity', load: () => import('./identity/src/index.ts') },
  { name: 'inference', load: () => import('./inference/src/index.ts') },
  { name: 'api', load: () => import('./api/src/index.ts') },
];

function localDataFolder(): string {
  const configured = process.env.QUORVANE_DATA_DIR;
  return configured ? configured : path.join(import.meta.dirname, '..', '.local', 'data');
}

/**
 * The stand-ins fetch each other's addresses (the API server and the inference
 * service read the identity provider's keys), so Node must trust the local
 * certificate too. It reads NODE_EXTRA_CA_CERTS only when it starts: the
 * command runs itself again with it set, and passes signals on.
 */
function runTrustingCertificate(certificatePath: string): void {
  const child = spawn(process.execPath, [...process.execArgv, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, NODE_EXTRA_CA_CERTS: certificatePath },
  });
  for (const signal of ['SIGINT', 'SIGTERM'] as const) {
    process.on(signal, () => child.kill(signal));
  }
  child.on('exit', (code, signal) => process.exit(code ?? (signal ? 1 : 0)));
}

/**
 * A failure that escapes a request (a promise nobody awaited, an error thrown
 * in a callback) would end the process and every request it serves: it is
 * written out and the stand-in goes on serving.
 */
function keepServingAfterStrayFailures(names: string): void {
  for (const event of ['uncaughtException', 'unhandledRejection'] as const) {
    process.on(event, (failure: unknown) => {
      console.error(`[services] ${names}: a failure escaped a request; still serving:`, failure);
    });
  }
}

/**
 * Several stand-ins run in a process each, so that one that ends (or fails to
 * start later) leaves the others serving. Each is this command again with one
 * name; it says over the IPC channel when it is listening. One that ends
 * before it listens fails the whole command, as a start failure always did.
 */
function superviseApart(names: string[], tls: boolean): void {
  let stopping = false;
  const children = names.map((name) => {
    const child = spawn(process.execPath, [...process.execArgv, process.argv[1]!, ...(tls ? ['--tls'] : []), name], {
      stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
    });
    let listening = false;
    child.on('message', (message) => {
      if (message === 'listening') listening = true;
    });
    child.on('exit', (code, signal) => {
      if (stopping) return;
      const how = signal ?? `status ${code}`;
      if (!listening) {
        console.error(`[services] ${name} did not start (${how}); stopping the others`);
        stop(1);
        return;
      }
      console.error(`[services] ${name} ended (${how}); the others go on serving`);
      if (children.every(({ child: other }) => other.exitCode !== null || other.signalCode !== null)) process.exit(1);
    });
    return { name, child };
  });
  const stop = (status: number) => {
    if (stopping) return;
    stopping = true;
    const running = children.filter(({ child }) => child.exitCode === null && child.signalCode === null);
    let left = running.length;
    if (left === 0) process.exit(status);
    for (const { child } of running) {
      child.once('exit', () => {
        left -= 1;
        if (left === 0) process.exit(status);
      });
      child.kill('SIGTERM');
    }
  };
  process.once('SIGINT', () => stop(0));
  process.once('SIGTERM', () => stop(0));
}

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  const tls = args.includes('--tls') || process.env.QUORVANE_STAND_INS_TLS === '1';
  const wanted = args.filter((arg) => arg !== '--tls');
  if (tls) {
    const files = ensureLocalCertificate(path.join(localDataFolder(), 'tls'));
    if (process.env.NODE_EXTRA_CA_CERTS !== files.certificatePath) {
      console.log(`[services] HTTPS with the certificate ${files.certificatePath}`);
      runTrustingCertificate(files.certificatePath);
      return;
    }
    process.env[TLS_CERTIFICATE_VARIABLE] = files.certificatePath;
    process.env[TLS_KEY_VARIABLE] = files.keyPath;
  }
  const unknown = wanted.filter((name) => !standIns.some((standIn) => standIn.name === name));
  if (unknown.length > 0) {
    throw new Error(`unknown stand-in(s): ${unknown.join(', ')}; known: ${standIns.map((s) => s.name).join(', ')}`);
  }
  const selected = wanted.length === 0 ? standIns : standIns.filter((standIn) => wanted.includes(standIn.name));
  if (selected.length > 1) {
    superviseApart(selected.map((standIn) => standIn.name), tls);
    return;
  }
  keepServingAfterStrayFailures(selected.map((standIn) => standIn.name).join(', '));

  const running: Array<{ name: string; service: RunningStandIn }> = [];
  const stopAll = async () => {
    await Promise.allSettled(running.map(({ service }) => service.close()));
  };
  try {
    for (const standIn of selected) {
      const service = await (await standIn.load()).start();
      running.push({ name: standIn.name, service });
      console.log(`[services] ${standIn.name} listening on ${service.url} (process ${process.pid})`);
      process.send?.('listening');
    }
  } catch (error) {
    await stopAll();
    throw error;
  }

  const stop = () => {
    void stopAll().finally(() => process.exit(0));
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

main().catch((error: unknown) => {
  console.error('[services] failed to start:', error instanceof Error ? error.message : error);
  process.exit(1);
});
