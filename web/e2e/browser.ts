import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export interface GalleryBrowser {
  browser: Browser;
  context: BrowserContext;
  close: () => Promise<void>;
}

/** SwiftShader's software WebGL, for pages that draw in 3D on a machine without a GPU. */
export const SOFTWARE_WEBGL_ARGS = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

/** Debian's Chromium, headless, with a profile of its own that is removed afterwards. */
export async function launchBrowser({ webgl = false } = {}): Promise<GalleryBrowser> {
  const profile = mkdtempSync(join(tmpdir(), 'quorvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      ...(webgl ? SOFTWARE_WEBGL_ARGS : []),
    ],
    viewport: { width: 1200, height: 900 },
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
