// Many scans in one session through the desktop program, with the simulated
// Kestrin scanning with shortened waits: every scan taken reaches the server
// exactly once, in the order taken, with its tags, and the web process does
// not grow with the number of scans. It prints the memory of both processes
// by scans taken: the web process and the shell's own. QUORVANE_SOAK_SCANS
// sets the count (20 in the test command; docs/DEVELOPMENT.md gives the
// 200-scan run the shell's goal is read on).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PROGRAM, press, signInAsClinician } from './harness';
import { MiB, startSessionThroughWizard, tagScan, tagsShown, toFirstPage, untilQueueDrained, untilServerHolds, uploadedScansShown, withPicture } from './sessionSteps';
import { startSessionWorld, takenOnceInOrder, type SessionProgram, type SessionWorld } from './sessionWorld';

// Twenty by default: the page grows while it first loads the workspace's
// components, so the readings start once ten scans are in.
const SCANS = Number(process.env.QUORVANE_SOAK_SCANS ?? 20);
// The first reading once the page has settled into scanning: after ten scans
// of a hundred, after half of a shorter run.
const FIRST_READING = Math.min(10, Math.floor(SCANS / 2));
// What the page may keep per scan (the matrices of the workspace's analysis)
// and what a garbage collector's timing moves, in all.
const GROWTH_BOUND = 48 * MiB;
// The web process's resident memory rises with the garbage of the scans under
// way and falls at each collection of the JavaScript engine, so a single
// reading lands anywhere on that saw. Each reading is the lowest of those
// taken over a window longer than one collection cycle while scanning goes on:
// what the process holds, not where in the cycle it happened to be.
const READING_WINDOW_MS = 10_000;
const READING_INTERVAL_MS = 200;
// The simulated Kestrin's waits, shortened from a scan of some 25 seconds to
// one of under two: the page starts a scan on a control tick (1.25 s) and
// sends one scan per upload tick (2 s), so the scans come one every 2.5 s and
// each is sent before the next is taken, as in a clinic. With shorter waits a
// scan came every tick and a queue of unsent scans built up, so that "after
// 100 scans on the server" meant some 160 taken and 60 waiting.
const SCAN_WAIT_MS = Number(process.env.QUORVANE_SOAK_WAIT_MS ?? 5);
// A diagnostic: QUORVANE_SOAK_SMAPS=<folder> keeps the web process's memory
// map (/proc/<pid>/smaps) at each reading's lowest point, to tell which kind
// of memory grows, and the program's output (docs/DEVELOPMENT.md).
const SMAPS_FOLDER = process.env.QUORVANE_SOAK_SMAPS;
// The shell's own process keeps nothing per scan: once the session has
// settled (scan 20) it stays within this to the end of a 200-scan run.
const SHELL_GOAL = 1 * MiB;
const SHELL_FROM = SCANS > 20 ? 20 : FIRST_READING;

interface Reading {
  /** The web process's resident memory, lowest and highest over the window. */
  web: { low: number; high: number };
  /** The shell's resident memory and the anonymous part of it (its heaps), lowest over the window. */
  shell: { resident: number; anonymous: number };
}

function statusBytes(pid: number, field: 'VmRSS' | 'RssAnon'): number {
  const kib = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];
  if (kib === undefined) throw new Error(`no ${field} for process ${pid}`);
  return Number(kib) * 1024;
}

async function residentAfterCollections(program: SessionProgram, onLow?: () => void): Promise<Reading> {
  const web = { low: Number.POSITIVE_INFINITY, high: 0 };
  const shell = { resident: Number.POSITIVE_INFINITY, anonymous: Number.POSITIVE_INFINITY };
  const shellPid = program.programPid();
  for (const until = Date.now() + READING_WINDOW_MS; Date.now() < until; ) {
    const bytes = program.webProcessMemory();
    if (bytes < web.low) onLow?.();
    web.low = Math.min(web.low, bytes);
    web.high = Math.max(web.high, bytes);
    shell.resident = Math.min(shell.resident, statusBytes(shellPid, 'VmRSS'));
    shell.anonymous = Math.min(shell.anonymous, statusBytes(shellPid, 'RssAnon'));
    await new Promise((resolve) => setTimeout(resolve, READING_INTERVAL_MS));
  }
  return { web, shell };
}

const inMiB = (bytes: number) => (bytes / MiB).toFixed(1);
const load = () =>
  loadavg()
    .map((average) => average.toFixed(2))
    .join(' ');

let world: SessionWorld | undefined;

beforeAll(async () => {
  if (!existsSync(PROGRAM)) throw new Error(`no desktop program at ${PROGRAM}: build build/dev first (see docs/DEVELOPMENT.md)`);
  if (!Number.isInteger(SCANS) || SCANS < 4) throw new Error(`QUORVANE_SOAK_SCANS must be a whole number of at least 4, not ${process.env.QUORVANE_SOAK_SCANS}`);
  world = await startSessionWorld();
}, 180_000);

afterAll(async () => {
  await world?.close();
});

describe('a long scan session in the desktop program', () => {
  it(`takes ${SCANS} scans, each on the server once, in order, with its tags, in bounded memory`, async () => {
    const program = await world!.openProgram('healthy', SCAN_WAIT_MS);
    const { session } = program;
    await withPicture(session, 'soak', async () => {
      await signInAsClinician(session, { pressLogIn: true });
      const session_id = await startSessionThroughWizard(session);
      await press(session, 'Start Scanning');

      // Tags given while scanning goes on.
      await untilServerHolds(world!, session_id, 'two scans', (held) => held.scans.length >= 2, 120_000);
      await tagScan(session, 1, 'Resting');
      await tagScan(session, 2, 'After walking');

      // Readings on the way, to tell steady growth from a single step.
      const readings: [number, Reading][] = [];
      const loadAtStart = load();
      for (let scans = FIRST_READING; scans <= SCANS; scans = scans === SCANS ? SCANS + 1 : Math.min(SCANS, scans + 10)) {
        const target = scans;
        await untilServerHolds(world!, session_id, `${target} scans`, (held) => held.scans.length >= target, 300_000);
        let keepMap: (() => void) | undefined;
        if (SMAPS_FOLDER) {
          mkdirSync(SMAPS_FOLDER, { recursive: true });
          keepMap = () => writeFileSync(join(SMAPS_FOLDER, `smaps-${target}.txt`), readFileSync(`/proc/${program.webProcessPid()}/smaps`));
        }
        readings.push([target, await residentAfterCollections(program, keepMap)]);
      }
      // The program's output (the web process's JSC_logGC lines, when set) beside the maps.
      if (SMAPS_FOLDER) writeFileSync(join(SMAPS_FOLDER, 'program-output.txt'), program.driver.output());
      const early = readings[0]![1].web.low;
      const late = readings[readings.length - 1]![1].web.low;
      console.log(
        `[soak] web process resident memory by scans on the server (lowest to highest over ${READING_WINDOW_MS / 1000} s): ` +
          readings.map(([n, { web }]) => `${n}: ${inMiB(web.low)}-${inMiB(web.high)} MiB`).join(', '),
      );
      console.log(
        `[soak] shell process resident memory (anonymous part) by scans on the server (lowest over ${READING_WINDOW_MS / 1000} s): ` +
          readings.map(([n, { shell }]) => `${n}: ${inMiB(shell.resident)} (${inMiB(shell.anonymous)}) MiB`).join(', '),
      );
      const shellFrom = readings.find(([n]) => n === SHELL_FROM)![1].shell;
      const shellTo = readings[readings.length - 1]![1].shell;
      const shellGrowth = shellTo.resident - shellFrom.resident;
      console.log(
        `[soak] shell process from scan ${SHELL_FROM} to scan ${SCANS}: ${inMiB(shellFrom.resident)} to ${inMiB(shellTo.resident)} MiB resident ` +
          `(${(shellGrowth / 1024).toFixed(0)} kB, ${(shellGrowth / 1024 / Math.max(1, SCANS - SHELL_FROM)).toFixed(1)} kB per scan), ` +
          `anonymous ${inMiB(shellFrom.anonymous)} to ${inMiB(shellTo.anonymous)} MiB; goal: within ${SHELL_GOAL / MiB} MiB from scan 20 to scan 200` +
          `${SCANS < 200 ? ` (a ${SCANS}-scan run)` : ''}: ${shellGrowth <= SHELL_GOAL ? 'met' : 'not met'}; ` +
          `load average ${loadAtStart} at the first reading, ${load()} at the last`,
      );
      await press(session, 'Pause Scanning');
      // The scan under way ends and is sent.
      await untilQueueDrained(session, 60_000 + SCANS * 3_000);
      await toFirstPage(session);
      const tags = await tagsShown(session);
      const taken = await uploadedScansShown(session);

      const held = await world!.held(session_id);
      const { distinct, inOrder, ids } = takenOnceInOrder(held.scans);
      console.log(
        `[soak] ${taken} scans taken, ${held.scans.length} on the server (${distinct} distinct); ` +
          `web process resident memory after ${FIRST_READING} scans ${(early / MiB).toFixed(1)} MiB, ` +
          `after ${SCANS} scans ${(late / MiB).toFixed(1)} MiB (${((late - early) / MiB).toFixed(1)} MiB more)`,
      );
      expect(taken).toBeGreaterThanOrEqual(SCANS);
      expect(held.scans).toHaveLength(taken);
      expect(distinct).toBe(taken);
      expect(inOrder).toBe(true);
      // Each tag on the scan it was given to: the first and the second taken.
      expect(held.tags.map((tag) => [tag.tag_name, ids.indexOf(tag.scan_id) + 1]).sort()).toEqual([
        ['After walking', 2],
        ['Resting', 1],
      ]);
      expect(tags['1']).toBe('Resting');
      expect(tags['2']).toBe('After walking');
      expect(late - early).toBeLessThan(GROWTH_BOUND);
    });
  }, Math.max(420_000, SCANS * 12_000));
});
