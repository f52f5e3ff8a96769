import type { TestProject } from 'vitest/node';
import { buildAndServeExport } from './standIns.ts';

/**
 * Builds the production export once and serves it for every test file; the
 * files run side by side, each with stand-in services of its own
 * (fileStandIns.ts), so one file's records never reach another's pages.
 */
export default async function setup(project: TestProject) {
  const exported = await buildAndServeExport('quorvane-app-export-');
  project.provide('exportUrl', exported.exportUrl);
  project.provide('exportDir', exported.exportDir);
  return exported.close;
}
