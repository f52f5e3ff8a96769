import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { htmlFileForRoute, isPageFile, routeFromPageFile } from './pageRoutes';
import { listPageRoutes } from './pagesPlugin';

const webDir = import.meta.dirname;

// A value found nowhere in the code: only the build's inlining can put it in the bundle.
const INLINED_SERVER_HOSTNAME = 'inlined-setting.quorvane.test';

async function buildExport(mode: 'production' | 'development') {
  const outDir = mkdtempSync(join(tmpdir(), `quorvane-export-${mode}-`));
  const nodeEnv = process.env.NODE_ENV;
  // Asked for in both builds; only the development build may honour it.
  process.env.NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS = 'true';
  process.env.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME = INLINED_SERVER_HOSTNAME;
  try {
    await build({
      configFile: join(webDir, 'vite.config.ts'),
      mode,
      logLevel: 'silent',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    process.env.NODE_ENV = nodeEnv;
    delete process.env.NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS;
    delete process.env.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME;
  }
  // Pages' own chunks sit in folders of their own under static/.
  const files = readdirSync(join(outDir, 'static'), { recursive: true, encoding: 'utf8' }).filter((file) => file.endsWith('.js'));
  const scriptOf = (file: string) => readFileSync(join(outDir, 'static', file), 'utf8');
  const scripts = files.map(scriptOf).join('\n');
  const landingPage = readFileSync(join(outDir, 'index.html'), 'utf8');
  const entryFile = /src="\/static\/(index-[\w-]+\.js)"/.exec(landingPage)?.[1];
  if (entryFile === undefined) throw new Error('the landing page loads no client script');
  const chunks = files.filter((file) => file !== entryFile).map(scriptOf);
  // What start-up imports by name: the application's chunk, and what that
  // imports dynamically other than the pages (the provider stack).
  const entry = scriptOf(entryFile);
  const appFile = /import\(`\.\/(app-[\w-]+\.js)`\)/.exec(entry)?.[1];
  if (appFile === undefined) throw new Error('the entry script imports no application chunk');
  const imported = [...scriptOf(appFile).matchAll(/import\(`\.\/([^`]+\.js)`\)/g)].map(([, file]) => file!);
  const startupImports = [appFile, ...imported.filter((file) => !file.startsWith('pages/'))].map((file) => `static/${file}`);
  return { outDir, scripts, landingPage, entry, chunks, startupImports };
}

describe('static export', () => {
  let production: Awaited<ReturnType<typeof buildExport>>;
  let development: Awaited<ReturnType<typeof buildExport>>;

  beforeAll(async () => {
    production = await buildExport('production');
    development = await buildExport('development');
  }, 120_000);

  afterAll(() => {
    for (const built of [production, development]) if (built) rmSync(built.outDir, { recursive: true, force: true });
  });

  it('writes one HTML file per page, each loading the client', () => {
    for (const route of listPageRoutes(join(webDir, 'src/pages'))) {
      const html = readFileSync(join(production.outDir, htmlFileForRoute(route)), 'utf8');
      expect(html).toMatch(/<script type="module" crossorigin src="\/static\/index-[\w-]+\.js"><\/script>/);
    }
    for (const route of listPageRoutes(join(webDir, 'src/pages')).filter((route) => route !== '/')) {
      expect(readFileSync(join(production.outDir, htmlFileForRoute(route)), 'utf8'), route).toContain('<div id="root"></div>');
    }
  });

  // The window draws the landing page from the HTML before any script has arrived.
  it("carries the landing page's markup in index.html, drawn with the export's own settings and font", () => {
    const root = /<div id="root">(.*?)<\/div>\n\s*<script>/s.exec(production.landingPage)?.[1] ?? '';
    expect(root).toContain('Quorvane measures electrical signals across the body with a clinic scanner and turns them into clear health insights.');
    expect([...root.matchAll(/<button type="button"[^>]*style="width:180px">.*?>([^<>]+)<\/span><\/span><\/button>/g)].map(([, label]) => label)).toEqual(['Log in', 'Sign up']);
    expect(root).toContain('alt="Quorvane Logo"');
    const font = /@font-face\{font-family:"QuorvaneIcons";src:url\("\/(static\/quorvane-icons-[\w-]+\.ttf)"\)/.exec(root)?.[1];
    expect(font).toBeDefined();
    expect(statSync(join(production.outDir, font!)).isFile()).toBe(true);
    // The environment banner follows the build: none in a production build, the development one there.
    expect(/Quorvane (Web|Native Desktop) App/.test(root)).toBe(false);
    expect(development.landingPage).toMatch(/<p [^>]*>Development Quorvane (Web App|Native Desktop App \(Linux\))<\/p>/);
  });

  // Start-up imports the application's code, the provider stack and the page
  // one after another; fetched only then, they would arrive in waves.
  it("lists the provider stack's chunks and the page's own chunk for start-up, and no other page's", () => {
    const pageFiles = readdirSync(join(webDir, 'src/pages'), { recursive: true, encoding: 'utf8' }).filter(isPageFile);
    expect(pageFiles.length).toBeGreaterThan(1);
    for (const file of pageFiles) {
      const route = routeFromPageFile(`pages/${file}`);
      const html = readFileSync(join(production.outDir, htmlFileForRoute(route)), 'utf8');
      const listed = /<script type="application\/json" id="startup-chunks">(.*?)<\/script>/.exec(html)?.[1];
      expect(listed, route).toBeDefined();
      const preloads = (JSON.parse(listed!) as string[]).map((path) => path.replace(/^\//, ''));
      // Listed, not preloaded: the desktop web view would fetch each twice, and hold the first drawing for them.
      expect(html.includes('rel="modulepreload" crossorigin href="/static/app-'), route).toBe(false);
      for (const chunk of ['app', 'AuthProvider', 'SessionProviders', 'Provider']) {
        expect(preloads.filter((path) => new RegExp(`^static/${chunk}-[\\w-]+\\.js$`).test(path)).length, `${route}: ${chunk}`).toBeGreaterThan(0);
      }
      // The chunks start-up imports by name: a module imported dynamically
      // from a chunk it does not own is reached through a small chunk that
      // re-exports it, which would otherwise be fetched only when asked for.
      for (const imported of production.startupImports) expect(preloads, `${route}: ${imported}`).toContain(imported);
      const ownChunk = `static/pages/${file.replace(/\.tsx$/, '')}`;
      expect(preloads.filter((path) => path.startsWith('static/pages/')).map((path) => path.replace(/-[\w-]{8}\.js$/, ''))).toEqual([ownChunk]);
      for (const path of preloads) expect(statSync(join(production.outDir, path)).isFile(), path).toBe(true);
    }
  });

  // The entry asks for every listed chunk itself, before anything else.
  it('imports the listed start-up chunks from the entry script', () => {
    expect(production.entry.includes('startup-chunks')).toBe(true);
  });

  it('inlines the build settings', () => {
    // booleans, not string matchers: a failure would otherwise print the whole bundle
    expect(/process\.env\.(NODE_ENV|NEXT_PUBLIC_\w+|QUORVANE_\w+)/.test(production.scripts)).toBe(false);
    expect(production.scripts.includes(INLINED_SERVER_HOSTNAME)).toBe(true);
    expect(development.scripts.includes(INLINED_SERVER_HOSTNAME)).toBe(true);
  });

  // Texts drawn by one page each: a page's code belongs in its own chunk,
  // loaded when the page opens, never in the script every page starts with.
  it.each([
    ['the add-patient wizard', 'DANGER: The scanning process could disrupt electrical implants. DO NOT PROCEED!!!'],
    ['the patients browser', 'Clear Insights, Shorter Waits'],
  ])('keeps %s out of the entry script', (_page, text) => {
    expect(production.entry.includes(text)).toBe(false);
    expect(production.chunks.filter((chunk) => chunk.includes(text))).toHaveLength(1);
  });

  it('keeps development-only extras out of the production bundle', () => {
    expect(development.landingPage).toMatch(/<head>\s*<script src="http:\/\/localhost:8097"><\/script>/);
    // The inspector's address, not the bare port: colour tables of chart libraries hold numbers like 3978097.
    expect(production.landingPage.includes('localhost:8097')).toBe(false);
    expect(production.scripts.includes('localhost:8097')).toBe(false);
  });
});
