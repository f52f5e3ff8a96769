import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { AddressInfo } from 'node:net';
import { build, preview } from 'vite';
import type { TestProject } from 'vitest/node';
import { galleryConfig } from '../gallery/vite.config.ts';
import { SERVED_GALLERY_VARIABLE } from './browser.ts';

/** Builds the component gallery once and serves it on loopback for every browser test. */
export default async function setup(project: TestProject) {
  const outDir = mkdtempSync(join(tmpdir(), 'quorvane-gallery-'));
  const config = galleryConfig(outDir);
  // Vitest runs with NODE_ENV "test", which would make the JSX transform emit
  // development calls that the production React of the bundle lacks.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({ ...config, mode: 'production' });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  const server = await preview({ ...config, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
  const { port } = server.httpServer.address() as AddressInfo;
  project.provide('galleryUrl', `http://127.0.0.1:${port}`);
  // The benchmarks of the same run open the same pages.
  process.env[SERVED_GALLERY_VARIABLE] = `http://127.0.0.1:${port}`;
  return async () => {
    delete process.env[SERVED_GALLERY_VARIABLE];
    await server.close();
    rmSync(outDir, { recursive: true, force: true });
  };
}
