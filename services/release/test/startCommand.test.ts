import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const servicesDir = join(import.meta.dirname, '../..');
const tsx = join(servicesDir, '../node_modules/.bin/tsx');

function startServices(args: string[]) {
  const child = spawn(tsx, [join(servicesDir, 'start.ts'), ...args], {
    env: { ...process.env, QUORVANE_RELEASE_PORT: '0', QUORVANE_ERROR_REPORTING_PORT: '0' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
  const listening = async (count: number) => {
    // Named together, the stand-ins start in a process each: give a busy machine time.
    const deadline = Date.now() + 60_000;
    while ((output.match(/listening on/g) ?? []).length < count) {
      if (Date.now() > deadline || child.exitCode !== null) throw new Error(`stand-ins did not start:\n${output}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return [...output.matchAll(/\[services\] ([\w-]+) listening on (http:\/\/127\.0\.0\.1:\d+)/g)].map((m) => [m[1], m[2]]);
  };
  return { child, exited, listening, output: () => output };
}

describe('npm run services', () => {
  // Named, so the test does not take the other stand-ins' fixed ports.
  it('starts the stand-ins on loopback and closes them on SIGTERM', async () => {
    const run = startServices(['release', 'error-reporting']);
    const started = Object.fromEntries(await run.listening(2));
    expect(Object.keys(started).sort()).toEqual(['error-reporting', 'release']);
    const answer = await fetch(`${started.release}/api/is_latest_version/0.30.0`);
    expect(await answer.json()).toEqual({ is_latest_version: true });
    run.child.kill('SIGTERM');
    await run.exited;
    await expect(fetch(`${started.release}/api/is_latest_version/0.30.0`)).rejects.toThrow();
  }, 90_000);

  it('keeps the other stand-ins serving when one of them ends', async () => {
    const run = startServices(['release', 'error-reporting']);
    await run.listening(2);
    const pid = Number(/\[services\] error-reporting listening on \S+ \(process (\d+)\)/.exec(run.output())?.[1]);
    const release = /\[services\] release listening on (\S+)/.exec(run.output())?.[1];
    expect(pid).toBeGreaterThan(0);
    expect(pid).not.toBe(run.child.pid);
    process.kill(pid, 'SIGKILL');
    const deadline = Date.now() + 10_000;
    while (!run.output().includes('error-reporting ended') && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
    expect(run.output()).toContain('[services] error-reporting ended (SIGKILL); the others go on serving');
    const answer = await fetch(`${release}/api/is_latest_version/0.30.0`);
    expect(await answer.json()).toEqual({ is_latest_version: true });
    run.child.kill('SIGTERM');
    await run.exited;
    await expect(fetch(`${release}/api/is_latest_version/0.30.0`)).rejects.toThrow();
  }, 90_000);

  it('starts only the stand-ins named, and refuses unknown names', async () => {
    const one = startServices(['release']);
    expect((await one.listening(1)).map(([name]) => name)).toEqual(['release']);
    one.child.kill('SIGTERM');
    await one.exited;

    const unknown = startServices(['nonsense']);
    expect(await unknown.exited).toBe(1);
    expect(unknown.output()).toContain('unknown stand-in(s): nonsense');
  }, 30_000);
});
