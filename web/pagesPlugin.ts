import { readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Plugin, Rollup } from 'vite';
import { LANDING_PAGE_SCRIPT, withExportAddresses } from './landingPage.ts';
import { STARTUP_CHUNKS_ID } from './src/fetchStartupChunks.ts';
import { htmlFileForRoute, isPageFile, routeFromPageFile } from './pageRoutes.ts';

export function listPageRoutes(pagesDir: string): string[] {
  const files = readdirSync(pagesDir, { recursive: true, encoding: 'utf8' })
    .map((file) => relative(pagesDir, join(pagesDir, file)).split('\\').join('/'))
    .filter(isPageFile);
  return files.map((file) => routeFromPageFile(`pages/${file}`)).sort();
}

function pageFileForRoute(pagesDir: string, route: string): string {
  const files = readdirSync(pagesDir, { recursive: true, encoding: 'utf8' })
    .map((file) => relative(pagesDir, join(pagesDir, file)).split('\\').join('/'))
    .filter(isPageFile);
  return join(pagesDir, files.find((file) => routeFromPageFile(`pages/${file}`) === route)!);
}

/**
 * The chunks that hold the given modules, each followed by what it imports
 * statically, in that order and without those already in `known`.
 */
export function chunksWithStaticImports(bundle: Rollup.OutputBundle, moduleIds: string[], known: ReadonlySet<string>): string[] {
  const chunks = Object.values(bundle).filter((file): file is Rollup.OutputChunk => file.type === 'chunk');
  const seen = new Set(known);
  const order: string[] = [];
  const visit = (fileName: string) => {
    if (seen.has(fileName)) return;
    seen.add(fileName);
    order.push(fileName);
    const chunk = bundle[fileName];
    if (chunk?.type === 'chunk') chunk.imports.forEach(visit);
  };
  for (const id of moduleIds) {
    // A module imported dynamically from a chunk it does not own is reached
    // through a small chunk of its own that re-exports it: that one is what
    // start-up fetches first.
    const facade = chunks.find((candidate) => candidate.isDynamicEntry && candidate.facadeModuleId === id);
    const chunk = facade ?? chunks.find((candidate) => candidate.moduleIds.includes(id));
    if (!chunk) throw new Error(`no chunk holds ${id}`);
    visit(chunk.fileName);
  }
  return order;
}

/**
 * The desktop shell serves "/patients" from "/patients.html", so the export
 * needs an HTML file per route. Every page loads the same client bundle, whose
 * router picks the page from the address; the page code itself is split into
 * one chunk per route.
 *
 * Start-up imports the application's code, the provider stack and the page's
 * chunk one after another, each evaluated in a task of its own. Were each
 * chunk fetched only when the one before had run, the scripts would arrive in
 * waves; each page's HTML lists them all (`startupChunksElement`) and start-up
 * asks for them at once (fetchStartupChunks.ts), so they are ready when their
 * turn comes. They are not module preloads: the desktop shell's web view keeps
 * no cache of finished loads and would fetch each twice, and its first
 * drawing of a page with little text waits for the page's load, which waits
 * for every preload. `startupModules` are the modules start-up imports before
 * any page's code, in that order.
 *
 * `landingMarkup`, when given, renders the landing page's markup, which
 * "index.html" then carries inside its root element: the window draws the
 * page before any script has arrived.
 */
export function staticPagesPlugin(
  pagesDir: string,
  startupModules: string[] = [],
  landingMarkup?: () => Promise<string>,
): Plugin {
  let root = '';
  return {
    name: 'quorvane-static-pages',
    apply: 'build',
    enforce: 'post',
    configResolved(config) {
      root = config.root;
    },
    async generateBundle(_options, bundle) {
      const entry = bundle['index.html'];
      if (!entry || entry.type !== 'asset') {
        this.error('the export has no index.html to copy for each route');
      }
      const html = String(entry.source);
      const withLandingMarkup = async (page: string) => {
        if (!landingMarkup) return page;
        if (!page.includes('<div id="root"></div>')) this.error('the page has no empty root element for the landing markup');
        const markup = withExportAddresses(await landingMarkup(), bundle, root);
        return page.replace('<div id="root"></div>', `<div id="root">${markup}</div>\n    <script>${LANDING_PAGE_SCRIPT}</script>`);
      };
      // What the HTML already loads: the entry and its static imports.
      const named = new Set([...html.matchAll(/(?:src|href)="\/([^"]+\.js)"/g)].map(([, path]) => path!));
      for (const route of listPageRoutes(pagesDir)) {
        const fileName = htmlFileForRoute(route);
        const preloads = chunksWithStaticImports(bundle, [...startupModules, pageFileForRoute(pagesDir, route)], named);
        const list = `    <script type="application/json" id="${STARTUP_CHUNKS_ID}">${JSON.stringify(preloads.map((chunk) => `/${chunk}`))}</script>\n`;
        const source = html.replace('  </head>', `${list}  </head>`);
        if (fileName === 'index.html') entry.source = await withLandingMarkup(source);
        else this.emitFile({ type: 'asset', fileName, source });
      }
    },
  };
}
