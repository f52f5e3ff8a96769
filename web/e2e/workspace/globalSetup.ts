import { startApiServer } from '@quorvane/api-service';
import { startIdentityServer } from '@quorvane/identity-service';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { TestProject } from 'vitest/node';
import { serveExport } from '../../browser/serveExport.ts';
import { API_AUDIENCE, PRODUCTION_HOSTS } from '../app/fixtures.ts';
import { buildProductionExport } from '../app/productionExport.ts';
import { DESKTOP_ORIGIN, workspaceSeed } from './fixtures.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    desktopExportUrl: string;
    workspaceIdentityUrl: string;
    workspaceApiUrl: string;
  }
}

/** The desktop build's production export, as the Windows shell would package it. */
export function buildDesktopExport(outDir: string): Promise<void> {
  return buildProductionExport(outDir, {
    NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'native',
    NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: 'windows',
  });
}

export interface WorkspaceStandIns {
  exportUrl: string;
  identityUrl: string;
  apiUrl: string;
  close: () => Promise<void>;
}

/** The identity provider and the API server (test mode, seeded) on loopback, and the served desktop export. */
export async function startWorkspaceStandIns(): Promise<WorkspaceStandIns> {
  const identity = await startIdentityServer({
    port: 0,
    issuer: `${PRODUCTION_HOSTS.identity}/`,
    audience: API_AUDIENCE,
    redirectUris: [`${DESKTOP_ORIGIN}/auth/authorize.html`],
    logoutUrls: [`${DESKTOP_ORIGIN}/index.html`],
  });
  const identityUrl = `http://127.0.0.1:${identity.port}`;
  const api = await startApiServer({
    host: '127.0.0.1',
    port: 0,
    databasePath: ':memory:',
    auth: { jwksUrl: `${identityUrl}/.well-known/jwks.json`, issuer: `${PRODUCTION_HOSTS.identity}/`, audience: API_AUDIENCE },
    testMode: true,
    allowedOrigins: [DESKTOP_ORIGIN],
    seedDevelopmentFixtures: false,
  });
  const seeded = await fetch(`${api.url}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(workspaceSeed(Date.now())),
  });
  if (!seeded.ok) throw new Error(`seeding the API server failed: ${await seeded.text()}`);
  const outDir = mkdtempSync(join(tmpdir(), 'quorvane-desktop-export-'));
  await buildDesktopExport(outDir);
  const exported = await serveExport(outDir);
  return {
    exportUrl: exported.url,
    identityUrl,
    apiUrl: api.url,
    close: async () => {
      await exported.close();
      await api.close();
      await identity.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

export default async function setup(project: TestProject) {
  const standIns = await startWorkspaceStandIns();
  project.provide('desktopExportUrl', standIns.exportUrl);
  project.provide('workspaceIdentityUrl', standIns.identityUrl);
  project.provide('workspaceApiUrl', standIns.apiUrl);
  return standIns.close;
}
