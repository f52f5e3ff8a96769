import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync } from 'node:zlib';
import { expect, it } from 'vitest';
import { serveExport } from '../../web/browser/serveExport.ts';
import { buildProductionExport } from '../../web/e2e/app/productionExport.ts';
import { launchBrowser } from '../../web/e2e/browser.ts';

// Three loads give a median under the test command; QUORVANE_BENCH_FULL=1 measures five.
const COLD_LOADS = process.env.QUORVANE_BENCH_FULL === '1' ? 5 : 3;

/**
 * The desktop build's export (its environment from web/.env.production) with
 * service addresses nobody answers, no release server and no error reporting:
 * the landing page needs none of them to draw.
 */
function buildExport(outDir: string): Promise<void> {
  return buildProductionExport(outDir, {
    NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: undefined,
    NEXT_PUBLIC_AUTH0_AUTH_DOMAIN: '127.0.0.1:9',
    NEXT_PUBLIC_AUTH0_CLIENT_ID: 'landing-page-benchmark',
    NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME: '127.0.0.1',
    NEXT_PUBLIC_QUORVANE_SERVER_PORT: '9',
    NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER: undefined,
    NEXT_PUBLIC_SENTRY_DSN: undefined,
  });
}

const kB = (bytes: number) => `${(bytes / 1000).toFixed(1)} kB`;

it('landing page: entry script size and the long tasks of a cold load', async () => {
  const outDir = mkdtempSync(join(tmpdir(), 'quorvane-bench-export-'));
  const site = await (async () => {
    await buildExport(outDir);
    return serveExport(outDir);
  })();
  const browser = await launchBrowser();
  try {
    const landing = readFileSync(join(outDir, 'index.html'), 'utf8');
    const entryName = /src="\/static\/(index-[\w-]+\.js)"/.exec(landing)?.[1];
    expect(entryName).toBeDefined();
    const entry = readFileSync(join(outDir, 'static', entryName!));
    // Pages' own chunks sit in folders of their own under static/.
    const scripts = readdirSync(join(outDir, 'static'), { recursive: true, encoding: 'utf8' }).filter((file) => file.endsWith('.js'));
    const allScripts = scripts.reduce((sum, file) => sum + readFileSync(join(outDir, 'static', file)).length, 0);

    const longest: number[] = [];
    const total: number[] = [];
    const scriptMs: number[] = [];
    const taskMs: number[] = [];
    for (let load = 0; load < COLD_LOADS; load++) {
      // A fresh context each time: nothing cached, nothing compiled.
      const context = await browser.browser.newContext();
      const page = await context.newPage();
      await page.addInitScript(() => {
        const tasks: number[] = [];
        (window as unknown as { longTasks: number[] }).longTasks = tasks;
        new PerformanceObserver((list) => list.getEntries().forEach((task) => tasks.push(task.duration))).observe({
          type: 'longtask',
          buffered: true,
        });
      });
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      await page.goto(site.url);
      await page.getByRole('button', { name: 'Log in' }).waitFor({ timeout: 20_000 });
      await page.waitForTimeout(300);
      // The main thread's time in scripts and in tasks up to here, as Chromium counts it.
      const { metrics } = await cdp.send('Performance.getMetrics');
      const metric = (name: string) => (metrics.find((m) => m.name === name)?.value ?? 0) * 1000;
      scriptMs.push(metric('ScriptDuration'));
      taskMs.push(metric('TaskDuration'));
      const tasks = await page.evaluate(() => (window as unknown as { longTasks: number[] }).longTasks);
      longest.push(Math.max(0, ...tasks));
      total.push(tasks.reduce((sum, task) => sum + task, 0));
      await context.close();
    }
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    console.log(
      [
        'Landing page (production export, headless Chromium, cold loads)',
        `  entry script      ${kB(entry.length)} raw, ${kB(brotliCompressSync(entry).length)} Brotli`,
        `  all scripts       ${kB(allScripts)} raw in ${scripts.length} files`,
        `  longest task      median ${median(longest).toFixed(0)} ms over ${COLD_LOADS} loads (${longest.map((t) => t.toFixed(0)).join(', ')})`,
        `  long tasks total  median ${median(total).toFixed(0)} ms`,
        `  main thread       median ${median(scriptMs).toFixed(0)} ms in scripts, ${median(taskMs).toFixed(0)} ms in tasks`,
      ].join('\n'),
    );
    expect(longest).toHaveLength(COLD_LOADS);
  } finally {
    await browser.close();
    await site.close();
    rmSync(outDir, { recursive: true, force: true });
  }
});
