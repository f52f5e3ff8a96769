// Starts the local stand-ins for the remote services: `npm run services` starts
// all of them, `npm run services -- release identity` only those named. Each
// stand-in's module exports start(options) resolving to { url, close }; add a
// stand-in with one line in the list below.
import type { RunningStandIn } from './listen.ts';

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

async function main(): Promise<void> {
  const wanted = process.argv.slice(2);
  const unknown = wanted.filter((name) => !standIns.some((standIn) => standIn.name === name));
  if (unknown.length > 0) {
    throw new Error(`unknown stand-in(s): ${unknown.join(', ')}; known: ${standIns.map((s) => s.name).join(', ')}`);
  }
  const selected = wanted.length === 0 ? standIns : standIns.filter((standIn) => wanted.includes(standIn.name));

  const running: Array<{ name: string; service: RunningStandIn }> = [];
  const stopAll = async () => {
    await Promise.allSettled(running.map(({ service }) => service.close()));
  };
  try {
    for (const standIn of selected) {
      const service = await (await standIn.load()).start();
      running.push({ name: standIn.name, service });
      console.log(`[services] ${standIn.name} listening on ${service.url}`);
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
