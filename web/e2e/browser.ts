import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
// Brings in the module the declaration below adds to, for files that import no other part of it.
import type {} from 'vitest';

export interface GalleryBrowser {
  browser: Browser;
  context: BrowserContext;
  close: () => Promise<void>;
}

/** SwiftShader's software WebGL, for pages that draw in 3D on a machine without a GPU. */
export const SOFTWARE_WEBGL_ARGS = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];
const VIEWPORT = { width: 1200, height: 900 };

declare module 'vitest' {
  // What the gallery project's set-up hands its test files (globalSetup.ts).
  export interface ProvidedContext {
    galleryUrl: string;
  }
}

/** Where the gallery set-up serves the gallery, for every worker of the run and the benchmarks. */
export const SERVED_GALLERY_VARIABLE = 'QUORVANE_SERVED_GALLERY';

/** Where the run's one Chromium listens, set by `startSharedChromium` for every test worker. */
export const SHARED_CHROMIUM_VARIABLE = 'QUORVANE_SHARED_CHROMIUM';

/**
 * Starts the one Chromium that the browser tests of a run share (each test
 * gets a fresh context of its own in it), unless a setup of another project
 * already has. It has software WebGL, so pages that draw in 3D run in it too.
 * For a Vitest global setup: returns its teardown.
 */
export async function startSharedChromium(): Promise<() => Promise<void>> {
  if (process.env[SHARED_CHROMIUM_VARIABLE]) return async () => {};
  const server = await chromium.launchServer({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...SOFTWARE_WEBGL_ARGS],
  });
  process.env[SHARED_CHROMIUM_VARIABLE] = server.wsEndpoint();
  return async () => {
    delete process.env[SHARED_CHROMIUM_VARIABLE];
    await server.close();
  };
}

/**
 * A fresh browser context in Debian's headless Chromium: in the run's shared
 * Chromium when there is one, else in a Chromium of its own (with software
 * WebGL when asked) and a profile that is removed afterwards. A file that
 * traces asks for a Chromium of its own (`own`): Chromium traces one session
 * at a time for the whole browser, and a trace of the shared one would also
 * hold the pages of the files running beside it.
 */
export async function launchBrowser({ webgl = false, own = false } = {}): Promise<GalleryBrowser> {
  const endpoint = own ? undefined : process.env[SHARED_CHROMIUM_VARIABLE];
  if (endpoint) {
    const browser = await chromium.connect(endpoint);
    const context = await browser.newContext({ viewport: VIEWPORT });
    return {
      browser,
      context,
      close: async () => {
        await context.close();
        await browser.close();
      },
    };
  }
  const profile = mkdtempSync(join(tmpdir(), 'quorvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...(webgl ? SOFTWARE_WEBGL_ARGS : [])],
    viewport: VIEWPORT,
  });
  return {
    browser: context.browser()!,
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export async function openGallery(context: BrowserContext, url: string, width = 1200): Promise<Page> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewportSize({ width, height: 900 });
  await page.goto(url);
  try {
    await page.getByRole('button', { name: 'Open dialog' }).waitFor({ timeout: 10_000 });
  } catch (error) {
    throw new Error(`The gallery did not render: ${errors.join('; ') || String(error)}`);
  }
  return page;
}
