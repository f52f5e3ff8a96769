import type { TestProject } from 'vitest/node';
import { startStandIns, type StandIns } from '../app/standIns.ts';
import { DESKTOP_ORIGIN, workspaceSeed } from './fixtures.ts';

declare module 'vitest' {
  export interface ProvidedContext {
    desktopExportUrl: string;
    workspaceIdentityUrl: string;
    workspaceApiUrl: string;
  }
}

export type WorkspaceStandIns = StandIns;

/**
 * The identity provider and the API server (test mode, seeded) on loopback,
 * and the desktop build's production export, as the Windows shell would
 * package it, served.
 */
export function startWorkspaceStandIns(): Promise<WorkspaceStandIns> {
  return startStandIns({
    appOrigin: DESKTOP_ORIGIN,
    redirectUris: [`${DESKTOP_ORIGIN}/auth/authorize.html`],
    logoutUrls: [`${DESKTOP_ORIGIN}/index.html`],
    seed: workspaceSeed(Date.now()),
    exportSettings: {
      NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'native',
      NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT: 'windows',
    },
    exportFolderPrefix: 'quorvane-desktop-export-',
  });
}

export default async function setup(project: TestProject) {
  const standIns = await startWorkspaceStandIns();
  project.provide('desktopExportUrl', standIns.exportUrl);
  project.provide('workspaceIdentityUrl', standIns.identityUrl);
  project.provide('workspaceApiUrl', standIns.apiUrl);
  return standIns.close;
}
