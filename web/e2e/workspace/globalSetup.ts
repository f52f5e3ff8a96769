import type { TestProject } from 'vitest/node';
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

/** The desktop build's production export, as the Windows shell would package it, served. */
export function serveDesktopExport(): Promise<ServedExport> {
  return buildAndServeExport(EXPORT_FOLDER_PREFIX, EXPORT_SETTINGS);
}

/** The services and the desktop export together. */
export function startWorkspaceStandIns(): Promise<WorkspaceStandIns> {
  return startStandIns({ ...SERVICES, seed: workspaceSeed(Date.now()), exportSettings: EXPORT_SETTINGS, exportFolderPrefix: EXPORT_FOLDER_PREFIX });
}

/**
 * Builds and serves the desktop export once for every test file; each file
 * starts services of its own (fileStandIns.ts) and runs beside the others.
 */
export default async function setup(project: TestProject) {
  const exported = await serveDesktopExport();
  project.provide('desktopExportUrl', exported.exportUrl);
  return exported.close;
}
