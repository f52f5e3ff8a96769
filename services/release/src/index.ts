import { startReleaseServer, type ReleaseServerOptions, type RunningReleaseServer } from './server.ts';

export * from './server.ts';

/** Entry used by `npm run services`. */
export function start(options?: ReleaseServerOptions): Promise<RunningReleaseServer> {
  return startReleaseServer(options);
}
