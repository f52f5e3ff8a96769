import type { TestProject } from 'vitest/node';
import { PRODUCTION_HOSTS, seedFixtures } from './fixtures.ts';
import { startStandIns } from './standIns.ts';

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
 * Starts the identity provider, the API server and the inference service on
 * loopback, seeds the clinics, builds the production export and serves it.
 */
export default async function setup(project: TestProject) {
  const standIns = await startStandIns({
    appOrigin: PRODUCTION_HOSTS.app,
    redirectUris: [`${PRODUCTION_HOSTS.app}/auth/authorize`],
    logoutUrls: [PRODUCTION_HOSTS.app],
    seed: seedFixtures(Date.now()),
    inference: true,
    exportFolderPrefix: 'quorvane-app-export-',
  });
  project.provide('exportUrl', standIns.exportUrl);
  project.provide('exportDir', standIns.exportDir);
  project.provide('identityUrl', standIns.identityUrl);
  project.provide('apiUrl', standIns.apiUrl);
  project.provide('inferenceUrl', standIns.inferenceUrl!);
  return standIns.close;
}
