/**
 * What a live scan session keeps per scan: the scan-session workspace of the
 * desktop build's production export in Chromium (fake shell playing each scan's
 * 245 progress events, real stand-ins), scanning without pause. After each
 * reading's two forced collections it prints the page's JavaScript heap, its
 * DOM nodes and event listeners, and what the page allocated per scan
 * (collected or not); then what each scan taken added to the heap and the
 * listeners (goal: no listener per scan: a session keeps scanning for hours).
 *
 *   npx vitest run --project bench session_memory     # QUORVANE_BENCH_SCANS=100 for a longer run
 *
 * Chromium's heap after a forced collection is what the page holds; WebKit's
 * resident memory (the desktop soak) also carries what its collector has not
 * yet collected, which is why the two are read apart.
 */
import type { CDPSession, Page } from 'playwright-core';
import { startWorkspaceStandIns } from '../../web/e2e/workspace/globalSetup.ts';
import { goInApp, launchWorkspaceBrowser, seed, signIn } from '../../web/e2e/workspace/harness.ts';
import { defaultWorkspaceProfile, loadSessionHref, newSession } from '../../web/e2e/workspace/workspaceRecords.ts';

export interface MemoryReading {
  scans: number;
  heapBytes: number;
  nodes: number;
  listeners: number;
  documents: number;
}

export interface MemoryFigures {
  readings: MemoryReading[];
  /** Bytes the page allocated per scan over five scans after the first reading, garbage included. */
  allocatedPerScan: number;
}

const MiB = 1024 * 1024;

const scansStarted = (page: Page, count: number) =>
  page.waitForFunction((n) => (window.__FAKE_KESTRIN__?.scans ?? 0) >= n, count, { timeout: 60_000 + count * 5_000, polling: 100 });

async function read(cdp: CDPSession, scans: number): Promise<MemoryReading> {
  // Two: the first can leave what finalizers and weak references release for the second.
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name: string) => metrics.find((m) => m.name === name)?.value ?? Number.NaN;
  const dom = await cdp.send('Memory.getDOMCounters');
  return { scans, heapBytes: metric('JSHeapUsedSize'), nodes: dom.nodes, listeners: dom.jsEventListeners, documents: dom.documents };
}

interface SamplingNode {
  selfSize: number;
  children: SamplingNode[];
}
const allocated = (node: SamplingNode): number => node.selfSize + node.children.reduce((sum, child) => sum + allocated(child), 0);

export async function runSessionMemoryBenchmark(firstReading = 10, lastReading = 30): Promise<MemoryFigures> {
  const standIns = await startWorkspaceStandIns();
  try {
    const session = newSession();
    await seed(standIns.apiUrl, { sessions: [session.record], session_profiles: [defaultWorkspaceProfile()] });
    const browser = await launchWorkspaceBrowser(standIns, { sampleDelayMs: 1 });
    try {
      const { page, context } = browser;
      await signIn(page, 'Colin Clinician');
      await goInApp(page, loadSessionHref(session));
      await page.waitForURL('**/scan_session?**', { timeout: 60_000 });
      await page.getByRole('button', { name: 'Start Scanning' }).click();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const readings: MemoryReading[] = [];

      await scansStarted(page, firstReading);
      readings.push(await read(cdp, firstReading));
      await cdp.send('HeapProfiler.enable');
      // Garbage counts too: Playwright's protocol types do not know these two flags yet.
      const sampling = { samplingInterval: 4096, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true };
      await cdp.send('HeapProfiler.startSampling', sampling as { samplingInterval: number });
      await scansStarted(page, firstReading + 5);
      const { profile } = await cdp.send('HeapProfiler.stopSampling');
      const allocatedPerScan = allocated(profile.head as SamplingNode) / 5;

      for (let scans = firstReading + 10; scans <= lastReading; scans += 10) {
        await scansStarted(page, scans);
        readings.push(await read(cdp, scans));
      }
      return { readings, allocatedPerScan };
    } finally {
      await browser.close();
    }
  } finally {
    await standIns.close();
  }
}

export function formatMemoryFigures({ readings, allocatedPerScan }: MemoryFigures): string {
  const first = readings[0]!;
  const last = readings[readings.length - 1]!;
  const scansBetween = last.scans - first.scans;
  const perScan = (last.heapBytes - first.heapBytes) / scansBetween;
  const listenersPerScan = (last.listeners - first.listeners) / scansBetween;
  return [
    'scans  JS heap after GC  DOM nodes  listeners  documents',
    ...readings.map((r) =>
      `${String(r.scans).padStart(5)}  ${(r.heapBytes / MiB).toFixed(2).padStart(12)} MiB  ${String(r.nodes).padStart(9)}  ${String(r.listeners).padStart(9)}  ${String(r.documents).padStart(9)}`,
    ),
    `JS heap kept per scan from ${first.scans} to ${last.scans} scans: ${(perScan / 1024).toFixed(1)} kB; ` +
      `allocated per scan (garbage included): ${(allocatedPerScan / MiB).toFixed(2)} MiB`,
    `event listeners added per scan from ${first.scans} to ${last.scans} scans: ${listenersPerScan.toFixed(2)} (goal: none); ` +
      `DOM nodes per scan: ${((last.nodes - first.nodes) / scansBetween).toFixed(1)}`,
  ].join('\n');
}
