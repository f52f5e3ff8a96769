/**
 * What filled the page's long tasks: for the workspace benchmark's profile
 * mode (QUORVANE_BENCH_PROFILE=1). A trace with the engine's own events
 * (compiling, style, layout, painting, collection) is recorded beside a
 * sampling CPU profile; both run on the browser's monotonic clock, so each
 * sample falls inside the task that ran it. For every task over the
 * threshold it prints the trace events' thread time by kind, then the
 * profile's self time by function and the time under each of our own source
 * files (through the export's source maps), so a long task can be tied to the
 * code that caused it.
 */
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { SourceMapConsumer, type RawSourceMap } from 'source-map-js';
import { endTrace, mainThreadTasks, type TraceEvent, type TracedTask } from '../../web/e2e/taskTrace.ts';

interface ProfileNode {
  id: number;
  parent?: number;
  children?: number[];
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
}

interface CpuProfile {
  nodes: ProfileNode[];
  startTime: number;
  samples: number[];
  timeDeltas: number[];
}

/** Where a position of the export's minified scripts comes from, read through their source maps. */
class SourceLocator {
  private consumers = new Map<string, SourceMapConsumer | null>();
  constructor(private exportDir: string) {}

  locate(url: string, line: number, column: number): string | undefined {
    const path = url.replace(/^[a-z]+:\/\/[^/]+\//, '');
    if (!path.endsWith('.js')) return undefined;
    let consumer = this.consumers.get(path);
    if (consumer === undefined) {
      const mapFile = join(this.exportDir, `${path}.map`);
      consumer = existsSync(mapFile) ? new SourceMapConsumer(JSON.parse(readFileSync(mapFile, 'utf8')) as RawSourceMap) : null;
      this.consumers.set(path, consumer);
    }
    if (!consumer) return undefined;
    const original = consumer.originalPositionFor({ line: line + 1, column });
    if (!original.source) return undefined;
    const source = shortSource(original.source.replace(/^(\.\.\/)+/, ''));
    return `${source}:${original.line}${original.name ? ` ${original.name}` : ''}`;
  }
}

const ourSource = (location: string) => !location.includes('node_modules/') && /(^|\/)(packages|web\/src)\//.test(location);
const shortSource = (location: string) => location.replace(/^.*?\/(packages|web|node_modules)\//, '$1/');

export interface TaskBreakdownRecorder {
  /** The page's main-thread tasks and the printed breakdown of the long ones. */
  stop(): Promise<{ tasks: TracedTask[]; breakdown: string }>;
}

/** Starts recording; `stop` gives the printed breakdown of every task over `thresholdMs` of CPU time. */
export async function recordTaskBreakdown(context: BrowserContext, page: Page, exportDir: string, thresholdMs: number): Promise<TaskBreakdownRecorder> {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 250 });
  await cdp.send('Tracing.start', {
    transferMode: 'ReturnAsStream',
    traceConfig: {
      includedCategories: [
        'devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8', 'v8.execute', 'blink', 'blink.user_timing',
        'disabled-by-default-v8.gc', 'loading', '__metadata',
      ],
    },
  });
  await cdp.send('Profiler.start');
  // Only tasks between these marks count: starting and stopping the profiler are tasks of their own.
  await page.evaluate(() => performance.mark('breakdown-start'));
  return {
    async stop() {
      await page.evaluate(() => performance.mark('breakdown-end'));
      const { profile } = (await cdp.send('Profiler.stop')) as { profile: CpuProfile };
      const events = await endTrace(cdp);
      await cdp.detach();
      const mark = (name: string) => events.find((event) => event.name === name && event.cat?.includes('blink.user_timing'))?.ts;
      const from = mark('breakdown-start') ?? -Infinity;
      const to = mark('breakdown-end') ?? Infinity;
      const { tasks, marks } = mainThreadTasks(events);
      const fromMs = marks.get('breakdown-start') ?? -Infinity;
      const toMs = marks.get('breakdown-end') ?? Infinity;
      return {
        tasks: tasks.filter((task) => task.start >= fromMs && task.start + task.wallMs <= toMs),
        breakdown: describe(events, profile, new SourceLocator(exportDir), thresholdMs, from, to),
      };
    },
  };
}

function describe(events: TraceEvent[], profile: CpuProfile, locator: SourceLocator, thresholdMs: number, from: number, to: number): string {
  const mainThreads = new Set(
    events.filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`),
  );
  const scriptRuns = new Map<string, number>();
  for (const event of events) {
    const thread = `${event.pid}:${event.tid}`;
    if (mainThreads.has(thread) && (event.name === 'FunctionCall' || event.name === 'EvaluateScript')) scriptRuns.set(thread, (scriptRuns.get(thread) ?? 0) + 1);
  }
  const thread = [...scriptRuns.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (!thread) return 'no page thread in the trace';
  const onThread = events.filter((event) => `${event.pid}:${event.tid}` === thread && event.ph === 'X').sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
  const isTask = (event: TraceEvent) => event.name === 'RunTask' || event.name === 'ThreadControllerImpl::RunTask';

  // Top-level tasks with the events nested in them.
  const tasks: { event: TraceEvent; inner: TraceEvent[] }[] = [];
  let current: { event: TraceEvent; inner: TraceEvent[] } | undefined;
  for (const event of onThread) {
    if (current && event.ts < current.event.ts + (current.event.dur ?? 0)) {
      current.inner.push(event);
      continue;
    }
    if (isTask(event)) {
      current = { event, inner: [] };
      tasks.push(current);
    } else {
      current = undefined;
    }
  }

  // Profile samples with their times.
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parentOf = new Map<number, number>();
  for (const node of profile.nodes) for (const child of node.children ?? []) parentOf.set(child, node.id);
  const sampleTimes: number[] = [];
  let time = profile.startTime;
  for (const delta of profile.timeDeltas) sampleTimes.push((time += delta));

  const lines: string[] = [];
  const cpu = (event: TraceEvent) => (event.tdur ?? event.dur ?? 0) / 1000;
  const inWindow = tasks.filter((task) => task.event.ts >= from && task.event.ts + (task.event.dur ?? 0) <= to);
  const long = inWindow.filter((task) => cpu(task.event) > thresholdMs);
  const first = tasks[0]?.event.ts ?? 0;
  for (const task of long) {
    const start = task.event.ts;
    const end = start + (task.event.dur ?? 0);
    lines.push(`task at ${((start - first) / 1000).toFixed(0)} ms: ${cpu(task.event).toFixed(0)} ms CPU (${((task.event.dur ?? 0) / 1000).toFixed(0)} ms wall)`);
    // Self thread time of each kind of event.
    const self = new Map<string, number>();
    const stack: { event: TraceEvent; key: string; children: number }[] = [];
    const close = (upTo: number) => {
      while (stack.length > 0 && stack[stack.length - 1]!.event.ts + (stack[stack.length - 1]!.event.dur ?? 0) <= upTo) {
        const done = stack.pop()!;
        self.set(done.key, (self.get(done.key) ?? 0) + cpu(done.event) - done.children);
        if (stack.length > 0) stack[stack.length - 1]!.children += cpu(done.event);
      }
    };
    for (const event of [task.event, ...task.inner]) {
      close(event.ts);
      const data = event.args?.data;
      const key = event.name === 'FunctionCall' && data?.url ? `FunctionCall ${data.url.split('/').pop()}` : event.name === 'EventDispatch' && data?.type ? `EventDispatch ${data.type}` : event.name;
      stack.push({ event, key, children: 0 });
    }
    close(Infinity);
    const kinds = [...self.entries()].filter(([, ms]) => ms >= 1).sort((a, b) => b[1] - a[1]).slice(0, 12);
    lines.push(`  trace: ${kinds.map(([key, ms]) => `${key} ${ms.toFixed(0)}`).join(' | ')}`);

    // Profile samples inside the task.
    const selfByFunction = new Map<string, number>();
    const underOurs = new Map<string, number>();
    let sampled = 0;
    for (let i = 0; i < profile.samples.length; i++) {
      const at = sampleTimes[i]!;
      if (at < start || at >= end) continue;
      const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
      sampled += ms;
      let node = byId.get(profile.samples[i]!);
      if (!node) continue;
      const frame = node.callFrame;
      const located = frame.url ? locator.locate(frame.url, frame.lineNumber, frame.columnNumber) : undefined;
      let key = located ?? `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop() ?? ''}`;
      if (!frame.url && frame.functionName && !frame.functionName.startsWith('(')) {
        // A function of the browser's own: named with the nearest of ours or a library's that called it.
        for (let up = parentOf.get(node.id); up !== undefined; up = parentOf.get(up)) {
          const caller = byId.get(up)!.callFrame;
          const where = caller.url ? locator.locate(caller.url, caller.lineNumber, caller.columnNumber) : undefined;
          if (where) {
            key = `${key} <- ${where}`;
            break;
          }
        }
      }
      if (process.env.QUORVANE_BENCH_PROFILE === 'stacks') {
        // The files the sample passed through on its way down, nearest first.
        const files: string[] = [];
        for (let up = parentOf.get(node.id); up !== undefined && files.length < 5; up = parentOf.get(up)) {
          const caller = byId.get(up)!.callFrame;
          const where = caller.url ? locator.locate(caller.url, caller.lineNumber, caller.columnNumber) : undefined;
          const file = where?.replace(/:.*$/, '');
          if (file && file !== files[files.length - 1] && !key.startsWith(file)) files.push(where!);
        }
        key = `${key}  [${files.join(' < ')}]`;
      }
      selfByFunction.set(key, (selfByFunction.get(key) ?? 0) + ms);
      // Every one of our own functions on the stack (once each).
      const seen = new Set<string>();
      while (node) {
        const at2 = node.callFrame.url ? locator.locate(node.callFrame.url, node.callFrame.lineNumber, node.callFrame.columnNumber) : undefined;
        if (at2 && ourSource(at2) && !seen.has(at2)) {
          seen.add(at2);
          underOurs.set(at2, (underOurs.get(at2) ?? 0) + ms);
        }
        const parent = parentOf.get(node.id);
        node = parent === undefined ? undefined : byId.get(parent);
      }
    }
    const top = (map: Map<string, number>, count: number) =>
      [...map.entries()].filter(([, ms]) => ms >= 1).sort((a, b) => b[1] - a[1]).slice(0, count).map(([key, ms]) => `${ms.toFixed(0).padStart(5)} ms  ${key}`);
    lines.push(`  samples: ${sampled.toFixed(0)} ms; self time:`, ...top(selfByFunction, 25).map((line) => `    ${line}`));
    lines.push('  under our functions:', ...top(underOurs, 24).map((line) => `    ${line}`));
  }
  lines.unshift(`${long.length} tasks over ${thresholdMs} ms CPU of ${inWindow.length}`);
  return lines.join('\n');
}
