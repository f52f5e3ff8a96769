import type { TestProject } from 'vitest/node';
// Brings in the module the declaration below adds to, for files that import no other part of it.
import type {} from 'vitest';
import { serveExport } from '../../browser/serveExport.ts';
import { buildAndServeExport, startServices, startStandIns, type ServedExport, type Services, type StandIns } from '../app/standIns.ts';
import { DESKTOP_ORIGIN, workspaceSeed } from './fixtures.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    desktopExportUrl: string;
  }
}

export type WorkspaceStandIns = StandIns;

const SERVICES = {
  appOrigin: DESKTOP_ORIGIN,
  redirectUris: [`${DESKTOP_ORIGIN}/auth/authorize.html`],
  logoutUrls: [`${DESKTOP_ORIGIN}/index.html`],
};
const EXPORT_SETTINGS = {
  NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'native',
  NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: 'windows',
};
const EXPORT_FOLDER_PREFIX = 'quorvane-desktop-export-';

/** The identity provider and the API server (test mode, seeded) on loopback. */
export function startWorkspaceServices(): Promise<Services> {
  return startServices({ ...SERVICES, seed: workspaceSeed(Date.now()) });
}

/** Where this project's set-up built the desktop export, for the benchmarks of the same run. */
const BUILT_EXPORT_VARIABLE = 'QUORVANE_DESKTOP_EXPORT_DIR';

/**
 * The desktop build's production export, as the Windows shell would package
 * it, served: the one this project's set-up built for the run when there is
 * one (its files are only read), else built afresh.
 */
export async function serveDesktopExport(): Promise<ServedExport> {
  const built = process.env[BUILT_EXPORT_VARIABLE];
  if (!built) return buildAndServeExport(EXPORT_FOLDER_PREFIX, EXPORT_SETTINGS);
  const served = await serveExport(built);
  return { exportUrl: served.url, exportDir: built, close: served.close };
}

/** The services and the desktop export together. */
export function startWorkspaceStandIns(): Promise<WorkspaceStandIns> {
  return startStandIns(startWorkspaceServices, serveDesktopExport);
}

/**
 * Builds and serves the desktop export once for every test file, and for the
 * benchmarks that drive it; each file starts services of its own
 * (fileStandIns.ts) and runs beside the others.
 */
export default async function setup(project: TestProject) {
  const exported = await buildAndServeExport(EXPORT_FOLDER_PREFIX, EXPORT_SETTINGS);
  project.provide('desktopExportUrl', exported.exportUrl);
  process.env[BUILT_EXPORT_VARIABLE] = exported.exportDir;
  return async () => {
    delete process.env[BUILT_EXPORT_VARIABLE];
    await exported.close();
  };
}
