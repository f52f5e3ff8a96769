import { startApiServer, type RunningApiServer } from '@quorvane/api-service';
import { startIdentityServer } from '@quorvane/identity-service';
import { startInferenceServer } from '@quorvane/inference-service';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveExport } from '../../browser/serveExport.ts';
// Brings in the module the declaration below adds to, for files that import no other part of it.
import type {} from 'vitest';
import { API_AUDIENCE, PRODUCTION_HOSTS } from './fixtures.ts';
import { buildProductionExport } from './productionExport.ts';

declare module 'vitest' {
  // What the app project's set-up hands its test files (globalSetup.ts).
  export interface ProvidedContext {
    exportUrl: string;
    exportDir: string;
  }
}

export interface StandInsOptions {
  /** The origin the export's pages run on: the only one the stand-ins answer. */
  appOrigin: string;
  /** Where the identity provider may send the browser back after signing in and out. */
  redirectUris: string[];
  logoutUrls: string[];
  /** The records the API server starts with. */
  seed: unknown;
  /** The inference service too. */
  inference?: boolean;
}

export interface StandIns {
  exportUrl: string;
  exportDir: string;
  identityUrl: string;
  apiUrl: string;
  /** Only when the inference service was asked for. */
  inferenceUrl: string | undefined;
  close: () => Promise<void>;
}

export type Services = Pick<StandIns, 'identityUrl' | 'apiUrl' | 'inferenceUrl' | 'close'> & {
  /** The API server's store, for tests that write records straight into its database. */
  apiStore: RunningApiServer['store'];
};
export type ServedExport = Pick<StandIns, 'exportUrl' | 'exportDir' | 'close'>;

type Closers = (() => Promise<void>)[];

/** Runs the closers last-started first, once every later step is given up. */
async function startedOrClosed<T>(start: (closers: Closers) => Promise<T>): Promise<T & { close: () => Promise<void> }> {
  const closers: Closers = [];
  const close = async () => {
    for (const closeOne of closers.reverse()) await closeOne();
  };
  try {
    return { ...(await start(closers)), close };
  } catch (error) {
    await close();
    throw error;
  }
}

/**
 * The identity provider and the API server (test mode, for its request log;
 * seeded) on loopback, and the inference service if asked for: each on a port
 * of its own, so every test file can hold its own records beside the others.
 */
export function startServices(options: StandInsOptions): Promise<Services> {
  return startedOrClosed(async (closers) => {
    const identity = await startIdentityServer({
      port: 0,
      issuer: `${PRODUCTION_HOSTS.identity}/`,
      audience: API_AUDIENCE,
      redirectUris: options.redirectUris,
      logoutUrls: options.logoutUrls,
    });
    closers.push(() => identity.close());
    const identityUrl = `http://127.0.0.1:${identity.port}`;
    const jwksUrl = `${identityUrl}/.well-known/jwks.json`;
    const api = await startApiServer({
      host: '127.0.0.1',
      port: 0,
      databasePath: ':memory:',
      auth: { jwksUrl, issuer: `${PRODUCTION_HOSTS.identity}/`, audience: API_AUDIENCE },
      testMode: true,
      allowedOrigins: [options.appOrigin],
      seedDevelopmentFixtures: false,
    });
    closers.push(() => api.close());
    const seeded = await fetch(`${api.url}/__test/seed`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(options.seed),
    });
    if (!seeded.ok) throw new Error(`seeding the API server failed: ${await seeded.text()}`);
    let inferenceUrl: string | undefined;
    if (options.inference) {
      const inference = await startInferenceServer({
        port: 0,
        testMode: true,
        allowedOrigins: [options.appOrigin],
        tokens: { issuer: `${PRODUCTION_HOSTS.identity}/`, audience: API_AUDIENCE, jwks: new URL(jwksUrl) },
      });
      closers.push(() => inference.close());
      inferenceUrl = inference.url;
    }
    return { identityUrl, apiUrl: api.url, inferenceUrl, apiStore: api.store };
  });
}

/** The production export built into a temporary folder and served on loopback. */
export function buildAndServeExport(folderPrefix: string, settings?: Record<string, string>): Promise<ServedExport> {
  return startedOrClosed(async (closers) => {
    const exportDir = mkdtempSync(join(tmpdir(), folderPrefix));
    closers.push(async () => rmSync(exportDir, { recursive: true, force: true }));
    await buildProductionExport(exportDir, settings);
    const exported = await serveExport(exportDir);
    closers.push(() => exported.close());
    return { exportUrl: exported.url, exportDir };
  });
}

/**
 * Services and an export together, stopped together; the services stop again
 * when the export cannot be served.
 */
export async function startStandIns(
  startServicesFor: () => Promise<Services>,
  serve: () => Promise<ServedExport>,
): Promise<StandIns> {
  const services = await startServicesFor();
  try {
    const exported = await serve();
    return {
      ...services,
      exportUrl: exported.exportUrl,
      exportDir: exported.exportDir,
      close: async () => {
        await exported.close();
        await services.close();
      },
    };
  } catch (error) {
    await services.close();
    throw error;
  }
}
