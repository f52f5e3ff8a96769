import { startApiServer } from '@quorvane/api-service';
import { DEFAULT_CLIENT_ID, startIdentityServer } from '@quorvane/identity-service';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import type { TestProject } from 'vitest/node';
import { serveExport } from '../../browser/serveExport.ts';
import { API_AUDIENCE, PRODUCTION_HOSTS } from '../app/fixtures.ts';
import { DESKTOP_ORIGIN, workspaceSeed } from './fixtures.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    desktopExportUrl: string;
    workspaceIdentityUrl: string;
    workspaceApiUrl: string;
  }
}

const webDir = join(import.meta.dirname, '../..');

/** The desktop build's production export, as the Windows shell would package it. */
export async function buildDesktopExport(outDir: string): Promise<void> {
  const settings: Record<string, string> = {
    NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'native',
    NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: 'windows',
    NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME: new URL(PRODUCTION_HOSTS.api).hostname,
    NEXT_PUBLIC_QUORVANE_SERVER_PORT: '443',
    NEXT_PUBLIC_AUTH0_AUTH_DOMAIN: new URL(PRODUCTION_HOSTS.identity).hostname,
    NEXT_PUBLIC_AUTH0_CLIENT_ID: DEFAULT_CLIENT_ID,
    NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER: 'https://releases.quorvane.com',
    NEXT_PUBLIC_SENTRY_DSN: '',
  };
  const saved = { ...process.env };
  Object.assign(process.env, settings);
  try {
    await build({ configFile: join(webDir, 'vite.config.ts'), mode: 'production', logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  } finally {
    for (const name of Object.keys(settings)) {
      if (saved[name] === undefined) delete process.env[name];
      else process.env[name] = saved[name];
    }
    process.env.NODE_ENV = saved.NODE_ENV;
  }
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
