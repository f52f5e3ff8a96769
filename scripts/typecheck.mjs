// Type-checks every workspace that has a "typecheck" script, and the
// benchmarks' TypeScript (no workspace of its own), several at once
// (at most QUORVANE_TYPECHECK_JOBS, default 4: the machine is shared), and
// prints each workspace's output in one piece as it finishes. Exits non-zero
// when any check fails. `npm run typecheck` runs it.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(import.meta.dirname, '..');
const rootPackage = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));

function workspaceFolders() {
  return rootPackage.workspaces.flatMap((pattern) => {
    if (!pattern.endsWith('/*')) return [pattern];
    const parent = pattern.slice(0, -2);
    return readdirSync(join(root, parent), { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .map((entry) => `${parent}/${entry.name}`);
  });
}

const workspaces = workspaceFolders().filter((folder) => {
  const manifest = join(root, folder, 'package.json');
  return existsSync(manifest) && JSON.parse(readFileSync(manifest, 'utf8')).scripts?.typecheck !== undefined;
});
// The benchmarks reach into the browser tests' harnesses without their Vitest
// set-ups, so they also show a harness that leans on a set-up's declarations.
workspaces.push('bench');
const command = (folder) =>
  folder === 'bench' ? [join(root, 'node_modules/.bin/tsc'), '-p', '.', '--noEmit'] : ['npm', 'run', '--silent', 'typecheck'];

// The longest checks start first, so the others fill in beside them.
const LONGEST_FIRST = ['packages/app', 'web', 'packages/trpc-client', 'packages/common', 'services/api'];
const rank = (folder) => (LONGEST_FIRST.includes(folder) ? LONGEST_FIRST.indexOf(folder) : LONGEST_FIRST.length);
workspaces.sort((a, b) => rank(a) - rank(b));

const jobs = Math.max(1, Number(process.env.QUORVANE_TYPECHECK_JOBS) || 4);
const failed = [];
let next = 0;

function check(folder) {
  return new Promise((resolve) => {
    const started = Date.now();
    const [program, ...args] = command(folder);
    const child = spawn(program, args, { cwd: join(root, folder), stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('close', (code) => {
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      if (code === 0) {
        console.log(`ok   ${folder} (${seconds} s)`);
      } else {
        failed.push(folder);
        console.log(`FAIL ${folder} (${seconds} s)\n${output.trimEnd()}`);
      }
      resolve();
    });
  });
}

async function worker() {
  while (next < workspaces.length) await check(workspaces[next++]);
}

await Promise.all(Array.from({ length: Math.min(jobs, workspaces.length) }, worker));
if (failed.length > 0) {
  console.log(`Type errors in ${failed.join(', ')}`);
  process.exit(1);
}
