/**
 * The page's main-thread tasks from Chromium's trace, each with its wall time
 * and its CPU time (thread time). On a machine that other work keeps busy, a
 * task's wall time includes the time its thread waited for a core; its CPU
 * time is what the page itself spent.
 */
import type { BrowserContext, CDPSession, Page } from 'playwright-core';

export interface TracedTask {
  /** Milliseconds from the start of the trace. */
  start: number;
  wallMs: number;
  cpuMs: number;
}

export interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  cat?: string;
  args?: { name?: string; data?: { functionName?: string; url?: string; type?: string } };
}

export interface TaskTrace {
  tasks: TracedTask[];
  /** The page's `performance.mark`s, milliseconds from the start of the trace (the first task's start). */
  marks: Map<string, number>;
}

async function readStream(cdp: CDPSession, handle: string): Promise<string> {
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle, size: 1 << 20 });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString('utf8') : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle });
  return text;
}

/** Ends the session's trace and reads back its events. */
export async function endTrace(cdp: CDPSession): Promise<TraceEvent[]> {
  const complete = new Promise<{ stream?: string }>((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await complete;
  if (!stream) throw new Error('the trace came back without a stream');
  const trace = JSON.parse(await readStream(cdp, stream)) as { traceEvents: TraceEvent[] } | TraceEvent[];
  return Array.isArray(trace) ? trace : trace.traceEvents;
}

/** Top-level tasks of the renderer main thread that ran the page's scripts. */
export function mainThreadTasks(events: TraceEvent[]): TaskTrace {
  const mainThreads = new Set(
    events.filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`),
  );
  // The page's renderer is the one whose main thread ran the most script.
  const scriptRuns = new Map<string, number>();
  for (const event of events) {
    const thread = `${event.pid}:${event.tid}`;
    if (mainThreads.has(thread) && (event.name === 'FunctionCall' || event.name === 'EvaluateScript')) {
      scriptRuns.set(thread, (scriptRuns.get(thread) ?? 0) + 1);
    }
  }
  const thread = [...scriptRuns.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (!thread) return { tasks: [], marks: new Map() };
  const tasks = events.filter(
    (event) => `${event.pid}:${event.tid}` === thread && event.ph === 'X' && (event.name === 'RunTask' || event.name === 'ThreadControllerImpl::RunTask'),
  );
  tasks.sort((a, b) => a.ts - b.ts);
  const first = tasks[0]?.ts ?? 0;
  // Nested task runs (a task that runs others inside it) count once, as the outer task.
  const top: TracedTask[] = [];
  let endOfLast = -Infinity;
  for (const task of tasks) {
    if (task.ts < endOfLast) continue;
    endOfLast = task.ts + (task.dur ?? 0);
    top.push({ start: (task.ts - first) / 1000, wallMs: (task.dur ?? 0) / 1000, cpuMs: (task.tdur ?? task.dur ?? 0) / 1000 });
  }
  const marks = new Map<string, number>();
  for (const event of events) {
    if (event.cat?.includes('blink.user_timing') && event.ph !== 'M' && !marks.has(event.name)) marks.set(event.name, (event.ts - first) / 1000);
  }
  return { tasks: top, marks };
}

/** How long a trace waits for another file's trace in the shared browser to end. */
const TRACE_WAIT_MS = 600_000;

/** Starts tracing the page; `stop` ends it and gives the page's main-thread tasks meanwhile. */
export async function traceTasks(context: BrowserContext, page: Page): Promise<{ stop: () => Promise<TaskTrace> }> {
  const cdp = await context.newCDPSession(page);
  // Chromium traces one session at a time for the whole browser, and the test
  // files that trace share one browser: a file waits for another's trace to end.
  const waitUntil = Date.now() + TRACE_WAIT_MS;
  for (;;) {
    try {
      await cdp.send('Tracing.start', {
        transferMode: 'ReturnAsStream',
        traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'blink.user_timing', '__metadata'] },
      });
      break;
    } catch (error) {
      if (!String(error).includes('Tracing has already been started') || Date.now() > waitUntil) throw error;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
  return {
    stop: async () => {
      const events = await endTrace(cdp);
      await cdp.detach();
      return mainThreadTasks(events);
    },
  };
}

export const longestCpu = (tasks: TracedTask[]) => tasks.reduce((worst, task) => (task.cpuMs > worst.cpuMs ? task : worst), { start: 0, wallMs: 0, cpuMs: 0 });
export const tasksOverCpu = (tasks: TracedTask[], ms: number) => tasks.filter((task) => task.cpuMs > ms).length;
/** "cpu X ms (wall Y ms)" of a task. */
export const cpuAndWall = (task: TracedTask) => `${task.cpuMs.toFixed(0)} ms CPU (${task.wallMs.toFixed(0)} ms wall)`;
