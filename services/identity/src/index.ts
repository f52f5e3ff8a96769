export * from './config';
export * from './scopes';
export * from './users';
export { createIdentityProvider, generateSigningKey } from './provider';
export { startIdentityServer, type RunningIdentityServer } from './server';

/** Entry used by the stand-ins' start command. */
export async function start(): Promise<{ url: string; close(): Promise<void> }> {
  const { startIdentityServer } = await import('./server');
  const running = await startIdentityServer();
  return { url: running.origin, close: running.close };
}
