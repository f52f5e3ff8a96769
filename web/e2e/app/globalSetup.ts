import { startApiServer } from '@quorvane/api-service';
import { startIdentityServer } from '@quorvane/identity-service';
import { startInferenceServer } from '@quorvane/inference-service';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';
import { serveExport } from '../../browser/serveExport.ts';
import { buildProductionExport } from './productionExport.ts';
import { API_AUDIENCE, PRODUCTION_HOSTS, seedFixtures } from './fixtures.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    exportUrl: string;
    exportDir: string;
    identityUrl: string;
    apiUrl: string;
    inferenceUrl: string;
  }
}

/**
 * Starts the identity provider and the API server on loopback (the API in
 * test mode, for its request log), seeds the clinics, builds the production
 * export and serves it.
 */
export default async function setup(project: TestProject) {
  const identity = await startIdentityServer({
    port: 0,
    issuer: `${PRODUCTION_HOSTS.identity}/`,
    audience: API_AUDIENCE,
    redirectUris: [`${PRODUCTION_HOSTS.app}/auth/authorize`],
    logoutUrls: [PRODUCTION_HOSTS.app],
  });
  const identityUrl = `http://127.0.0.1:${identity.port}`;
  const api = await startApiServer({
    host: '127.0.0.1',
    port: 0,
    databasePath: ':memory:',
    auth: { jwksUrl: `${identityUrl}/.well-known/jwks.json`, issuer: `${PRODUCTION_HOSTS.identity}/`, audience: API_AUDIENCE },
    testMode: true,
    allowedOrigins: [PRODUCTION_HOSTS.app],
    seedDevelopmentFixtures: false,
  });
  const seeded = await fetch(`${api.url}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(seedFixtures(Date.now())),
  });
  if (!seeded.ok) throw new Error(`seeding the API server failed: ${await seeded.text()}`);
  const inference = await startInferenceServer({
    port: 0,
    testMode: true,
    allowedOrigins: [PRODUCTION_HOSTS.app],
    tokens: {
      issuer: `${PRODUCTION_HOSTS.identity}/`,
      audience: API_AUDIENCE,
      jwks: new URL(`${identityUrl}/.well-known/jwks.json`),
    },
  });

  const outDir = mkdtempSync(join(tmpdir(), 'quorvane-app-export-'));
  await buildProductionExport(outDir);
  const exported = await serveExport(outDir);

  project.provide('exportUrl', exported.url);
  project.provide('exportDir', outDir);
  project.provide('identityUrl', identityUrl);
  project.provide('apiUrl', api.url);
  project.provide('inferenceUrl', inference.url);
  return async () => {
    await exported.close();
    await inference.close();
    await api.close();
    await identity.close();
    rmSync(outDir, { recursive: true, force: true });
  };
}
