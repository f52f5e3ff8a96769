import { execFile } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import type { Rollup } from 'vite';
import { routeFromLocationPath } from './pageRoutes.ts';
import { showStartFailure } from './src/startFailure.ts';

/**
 * The landing page's markup as the page's own components draw it: a
 * server-side load of web/src/landingMarkup.tsx under the build's own config
 * and mode (renderLandingMarkup.mjs), so its settings, classes and texts are
 * the export's.
 */
export function renderLandingMarkup(configFile: string, mode: string): Promise<string> {
  const script = join(dirname(configFile), 'renderLandingMarkup.mjs');
  const env = { ...process.env, NODE_ENV: mode === 'production' ? 'production' : 'development' };
  return new Promise((resolvePromise, reject) => {
    execFile(process.execPath, [script, configFile, mode], { env, maxBuffer: 16 << 20 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`drawing the landing page's markup failed: ${stderr || error.message}`));
      else resolvePromise(stdout);
    });
  });
}

/**
 * The development server names files outside the web folder "/@fs/<path>";
 * the export names them by their hashed file under "static/".
 */
export function withExportAddresses(markup: string, bundle: Rollup.OutputBundle, root: string): string {
  const assets = Object.values(bundle).filter((file): file is Rollup.OutputAsset => file.type === 'asset');
  return markup.replace(/\/@fs(\/[^"')\s]+)/g, (_address, path: string) => {
    const asset = assets.find((candidate) => candidate.originalFileNames.some((name) => resolve(root, name) === path));
    if (!asset) throw new Error(`the landing page's markup names ${path}, which the export does not hold`);
    return `/${asset.fileName}`;
  });
}

/**
 * Runs as the page is parsed, right after the markup. "index.html" also
 * answers addresses that no page serves, and there the markup is not the page:
 * it goes. On the landing page a press before the page's code has taken over
 * is remembered, and start-up hands it on to the button that replaces it.
 * A start-up script of the page's own that fails to load (which start-up
 * itself can then never tell) replaces the markup by what went wrong.
 */
export const LANDING_PAGE_SCRIPT = `(() => {
  const root = document.getElementById('root');
  window.addEventListener('error', (event) => {
    const script = event.target;
    if (!(script instanceof HTMLScriptElement) || script.type !== 'module') return;
    if (new URL(script.src, location.href).origin !== location.origin) return;
    (${showStartFailure.toString()})(root, 'Could not load ' + new URL(script.src).pathname);
  }, true);
  if ((${routeFromLocationPath.toString()})(location.pathname) !== '/') {
    root.replaceChildren();
    return;
  }
  root.addEventListener('click', (event) => {
    const button = event.target instanceof Element ? event.target.closest('button') : null;
    if (button !== null) root.dataset.pressedBeforeStart = button.textContent;
  });
})();`;
