/**
 * The zone equation graph of a session of 1,000 uploaded scans with 8 zones,
 * in Debian's Chromium, on the analysis test page (a production build):
 *
 * - time to first draw: from the page's start to the graph's eight lines;
 * - one more scan arriving: from the upload's dispatch to the next frame
 *   (the chart's cache evaluates only the new scan);
 * - the longest task while scans arrive every 1,250 ms, as the control loop
 *   brings them (goal: at most 16 ms CPU per arriving scan, whatever the
 *   session's length);
 * - hovering: from a pointer move to the tooltip naming that scan.
 *
 * Tasks are read from Chromium's trace with their CPU time beside their wall
 * time: on a shared machine a task's wall time includes waiting for a core.
 *
 *   npx tsx bench/analysis/zone_graph.ts [scans]
 */
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { AddressInfo } from 'node:net';
import { pathToFileURL } from 'node:url';
import { launchBrowser, SERVED_GALLERY_VARIABLE } from '../../web/e2e/browser';
import { cpuAndWall, longestCpu, traceTasks, type TracedTask } from '../../web/e2e/taskTrace';

export interface ZoneGraphFigures {
  scans: number;
  points: number;
  dotsDrawn: boolean;
  firstDrawMs: number;
  longestTaskDuringLoad: TracedTask;
  oneMoreScanMs: { median: number; worst: number; samples: number };
  longestTaskOneMore: TracedTask;
  longestTaskHovering: TracedTask;
  arrivals: number;
  longestTaskWhileArriving: TracedTask;
  tasksOver16MsCpuWhileArriving: number;
  hoverMs: { median: number; worst: number };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The test pages: those the browser tests' set-up serves in the same run, else built here. */
async function servedGallery() {
  const served = process.env[SERVED_GALLERY_VARIABLE];
  if (served) return { url: served, close: async () => {} };
  const { build, preview } = await import('vite');
  const { galleryConfig } = await import('../../web/gallery/vite.config');
  const outDir = mkdtempSync(join(tmpdir(), 'quorvane-analysis-bench-'));
  const config = galleryConfig(outDir);
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({ ...config, mode: 'production', logLevel: 'error' });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  const server = await preview({ ...config, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
  const { port } = server.httpServer.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: async () => {
      await server.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

// Runs in the page before its scripts: records the moment the graph's lines appear.
const PROBE = `
  window.__bench = { firstDraw: null };
  new MutationObserver((_, observer) => {
    if (document.querySelectorAll('[data-testid="zones-equation-graph"] .zone-graph-line-curve').length >= 8) {
      window.__bench.firstDraw = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
`;

// Page-side scripts are passed as text: the bundler's helpers must not leak into them.
const ONE_MORE_SCAN = `(async () => {
  const gallery = window.__analysisGallery;
  const chart = () => document.querySelector('[data-testid="zones-equation-graph"] [data-scan-count]');
  const costs = [];
  for (let i = 0; i < 10; i++) {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const next = String(Number(chart().dataset.scanCount) + 1);
    const start = performance.now();
    gallery.uploadOneMoreScan();
    while (chart().dataset.scanCount !== next) await new Promise((resolve) => requestAnimationFrame(resolve));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    costs.push(performance.now() - start);
  }
  return costs;
})()`;

const ARRIVING = `(async () => {
  const gallery = window.__analysisGallery;
  for (let i = 0; i < COUNT; i++) {
    gallery.uploadOneMoreScan();
    await new Promise((resolve) => setTimeout(resolve, 1250));
  }
})()`;

export async function runZoneGraphBenchmark(scans = 1_000, arrivals = 12): Promise<ZoneGraphFigures> {
  const gallery = await servedGallery();
  const chromium = await launchBrowser({ own: true });
  try {
    const page = await chromium.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.addInitScript(PROBE);
    let trace = await traceTasks(chromium.context, page);
    await page.goto(`${gallery.url}/analysis.html?only=graph&height=560&scans=${scans}`);
    await page.waitForFunction('window.__bench.firstDraw !== null', undefined, { timeout: 60_000 });
    await page.waitForTimeout(500);
    const firstDraw = (await page.evaluate(
      `window.__bench.firstDraw - performance.getEntriesByName('analysis-session-filled')[0].startTime`,
    )) as number;
    const loaded = await trace.stop();
    // Tasks that begin after the session was generated: the generation's own task is the page's, not the graph's.
    const filled = loaded.marks.get('analysis-session-filled') ?? 0;
    const longestTaskDuringLoad = longestCpu(loaded.tasks.filter((task) => task.start > filled));
    const dotsDrawn = (await page.locator('[data-testid="zones-equation-graph"] circle.zone-graph-dot').count()) > 0;

    // One more scan, measured to the frame that shows it.
    trace = await traceTasks(chromium.context, page);
    const oneMore = (await page.evaluate(ONE_MORE_SCAN)) as number[];
    const longestTaskOneMore = longestCpu((await trace.stop()).tasks);

    // Scans arriving as the control loop brings them, every 1,250 ms.
    trace = await traceTasks(chromium.context, page);
    await page.evaluate(ARRIVING.replace('COUNT', String(arrivals)));
    const arrivingTasks = (await trace.stop()).tasks;

    // Hovering: pointer moves across the plot; each time until the tooltip names the scan under it.
    const plot = await page.locator('[data-testid="zones-equation-graph"] .zone-graph-grid').boundingBox();
    const hover: number[] = [];
    trace = await traceTasks(chromium.context, page);
    if (plot) {
      for (let i = 1; i <= 10; i++) {
        const x = plot.x + (plot.width * i) / 11;
        const read = `document.querySelector('[data-testid="zone-graph-tooltip"] span')?.textContent ?? ''`;
        const before = (await page.evaluate(read)) as string;
        const start = Date.now();
        await page.mouse.move(x, plot.y + plot.height / 2);
        await page.waitForFunction(`(${read}) !== '' && (${read}) !== ${JSON.stringify(before)}`, undefined, {
          timeout: 10_000,
          polling: 'raf',
        });
        hover.push(Date.now() - start);
      }
    }
    const longestTaskHovering = longestCpu((await trace.stop()).tasks);
    const total = scans + 10 + arrivals;
    return {
      scans,
      points: total * 8,
      dotsDrawn,
      firstDrawMs: firstDraw,
      longestTaskDuringLoad,
      oneMoreScanMs: { median: median(oneMore), worst: Math.max(...oneMore), samples: oneMore.length },
      longestTaskOneMore,
      longestTaskHovering,
      arrivals,
      longestTaskWhileArriving: longestCpu(arrivingTasks),
      tasksOver16MsCpuWhileArriving: arrivingTasks.filter((task) => task.cpuMs > 16).length,
      hoverMs: { median: hover.length ? median(hover) : Number.NaN, worst: hover.length ? Math.max(...hover) : Number.NaN },
    };
  } finally {
    await chromium.close();
    await gallery.close();
  }
}

export function formatZoneGraphFigures(f: ZoneGraphFigures): string {
  return [
    `Zone equation graph, ${f.scans} uploaded scans x 8 zones (${f.points} points at the end; dots drawn: ${f.dotsDrawn ? 'yes' : 'no'}; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`,
    `  first draw of the graph (session in the store to 8 lines drawn): ${f.firstDrawMs.toFixed(0)} ms (longest task meanwhile ${cpuAndWall(f.longestTaskDuringLoad)})`,
    `  one more scan, upload to the frame that shows it:   median ${f.oneMoreScanMs.median.toFixed(1)} ms, worst ${f.oneMoreScanMs.worst.toFixed(1)} ms (${f.oneMoreScanMs.samples} scans; longest task ${cpuAndWall(f.longestTaskOneMore)})`,
    `  ${f.arrivals} scans arriving every 1,250 ms: longest task ${cpuAndWall(f.longestTaskWhileArriving)}, tasks over 16 ms CPU: ${f.tasksOver16MsCpuWhileArriving} (goal: none)`,
    `  hover to tooltip:                                   median ${f.hoverMs.median.toFixed(0)} ms, worst ${f.hoverMs.worst.toFixed(0)} ms (longest task ${cpuAndWall(f.longestTaskHovering)})`,
  ].join('\n');
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const scans = Number.parseInt(process.argv[2] ?? '1000', 10);
  runZoneGraphBenchmark(scans).then(
    (figures) => console.log(formatZoneGraphFigures(figures)),
    (error) => {
      console.error(error);
      process.exitCode = 1;
    },
  );
}
