import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { promisify } from 'node:util';
import { brotliCompress, constants } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { APP, coldPage, launchAppBrowser, type AppBrowser } from './harness.ts';

// What the packaged program carries. Sizes are Brotli at quality 11, file by
// file, as the desktop build's asset table packs them (source maps included).
// Budgets in decimal units. What each page costs to open is measured by the
// coldLoads-*.app.test.ts files, side by side (coldLoads.ts).
const LANDING_SCRIPTS_BUDGET = 250_000;
const EXPORT_BUDGET = 3_000_000;
// The mark error reporting leaves in the page's timeline where tracing and replay begin to load.
const TRACING_AND_REPLAY_MARK = 'quorvane:tracing-and-replay';

const compress = promisify(brotliCompress);
const brotliSize = async (bytes: Buffer) =>
  (await compress(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })).length;
const kB = (bytes: number) => `${(bytes / 1000).toFixed(1)} kB`;

function filesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

let browser: AppBrowser;
beforeAll(async () => {
  browser = await launchAppBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe('budgets of the production export', () => {
  it(`the landing page's scripts weigh at most ${kB(LANDING_SCRIPTS_BUDGET)} Brotli`, async () => {
    const dir = inject('exportDir');
    const page = await coldPage(browser.context);
    const fetched = new Set<string>();
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.origin === APP && url.pathname.endsWith('.js')) fetched.add(url.pathname);
    });
    await page.goto(`${APP}/`);
    await page.getByRole('button', { name: 'Log in' }).waitFor();
    await page.waitForLoadState('networkidle');
    // The scripts the page fetched, split where error reporting's tracing and
    // replay begin to load once the page is drawn and idle (the mark is there
    // only when the build reports errors): those are weighed and shown apart.
    const { scripts, mark } = await page.evaluate((markName) => {
      const ours = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).filter((entry) => {
        const url = new URL(entry.name);
        return url.origin === window.location.origin && url.pathname.endsWith('.js');
      });
      return {
        scripts: ours.map((entry) => ({ path: new URL(entry.name).pathname, start: entry.startTime })),
        mark: performance.getEntriesByName(markName)[0]?.startTime,
      };
    }, TRACING_AND_REPLAY_MARK);
    await page.close();
    const later = new Set(scripts.filter(({ start }) => mark !== undefined && start >= mark).map(({ path }) => path));
    // A script fetched before the mark, or whose timing the page did not keep, is the page's own.
    const requested = new Set([...fetched, ...scripts.map(({ path }) => path)].filter((path) => !later.has(path)));
    // What the page's HTML names is loaded whatever the browser chose to fetch.
    const html = readFileSync(join(dir, 'index.html'), 'utf8');
    for (const [, path] of html.matchAll(/(?:src|href)="(\/[^"]+\.js)"/g)) requested.add(path!);
    const afterwards = [...later].filter((path) => !requested.has(path));

    const weigh = (paths: string[]) => Promise.all(paths.map(async (path) => [path, await brotliSize(readFileSync(join(dir, path)))] as const));
    const list = (sizes: (readonly [string, number])[]) => sizes.sort((a, b) => b[1] - a[1]).map(([path, size]) => `  ${kB(size).padStart(10)}  ${path}`);
    const sizes = await weigh([...requested]);
    const laterSizes = await weigh(afterwards);
    const total = sizes.reduce((sum, [, size]) => sum + size, 0);
    const laterTotal = laterSizes.reduce((sum, [, size]) => sum + size, 0);
    console.log(
      [
        `Landing page scripts: ${kB(total)} Brotli (budget ${kB(LANDING_SCRIPTS_BUDGET)}) in ${sizes.length} files`,
        ...list(sizes),
        ...(mark === undefined
          ? []
          : [`Then, once the page was idle, error reporting's tracing and replay: ${kB(laterTotal)} Brotli in ${laterSizes.length} files (with the page: ${kB(total + laterTotal)})`, ...list(laterSizes)]),
      ].join('\n'),
    );
    expect(sizes.length).toBeGreaterThan(0);
    expect(total).toBeLessThanOrEqual(LANDING_SCRIPTS_BUDGET);
  });

  it(`the whole packaged export weighs at most ${kB(EXPORT_BUDGET)} Brotli, source maps included`, async () => {
    const dir = inject('exportDir');
    const files = filesUnder(dir);
    const sizes = await Promise.all(files.map(async (file) => ({ file: relative(dir, file), raw: statSync(file).size, packed: await brotliSize(readFileSync(file)) })));
    const packed = sizes.reduce((sum, { packed: size }) => sum + size, 0);
    const maps = sizes.filter(({ file }) => file.endsWith('.map')).reduce((sum, { packed: size }) => sum + size, 0);
    const raw = sizes.reduce((sum, { raw: size }) => sum + size, 0);
    console.log(
      [
        `Packaged export: ${kB(packed)} Brotli (budget ${kB(EXPORT_BUDGET)}), of which source maps ${kB(maps)}; ${kB(raw)} raw in ${files.length} files`,
        ...sizes
          .sort((a, b) => b.packed - a.packed)
          .slice(0, 8)
          .map(({ file, packed: size }) => `  ${kB(size).padStart(10)}  ${file}`),
      ].join('\n'),
    );
    expect(packed).toBeLessThanOrEqual(EXPORT_BUDGET);
  });

  it('packages source maps whose mappings are whole, holding the text of our own sources and none of the libraries\'', () => {
    const dir = inject('exportDir');
    const maps = filesUnder(dir).filter((file) => file.endsWith('.js.map'));
    expect(maps.length).toBeGreaterThan(0);
    let own = 0;
    for (const file of maps) {
      const map = JSON.parse(readFileSync(file, 'utf8')) as { sources: string[]; sourcesContent: (string | null)[]; mappings: string };
      expect(map.mappings.length, file).toBeGreaterThan(0);
      expect(map.sourcesContent, file).toHaveLength(map.sources.length);
      map.sources.forEach((source, i) => {
        if (source.includes('/node_modules/')) expect(map.sourcesContent[i], source).toBeNull();
        else if (source.includes('/packages/app/src/')) {
          expect(map.sourcesContent[i], source).toEqual(expect.any(String));
          own += 1;
        }
      });
    }
    expect(own).toBeGreaterThan(0);
  });
});
