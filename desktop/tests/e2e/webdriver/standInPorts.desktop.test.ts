// The desktop world needs the stand-ins' fixed ports (the packaged export names
// them). One held by another process must stop the world before it starts
// anything, naming that process, rather than leave the run waiting for it.
import { spawn, type ChildProcess } from 'node:child_process';
import { afterEach, describe, expect, it } from 'vitest';
import { startDesktopWorld } from './harness';
import { standInPortsTaken, waitFor } from './processes';

let holder: ChildProcess | undefined;

afterEach(async () => {
  if (!holder || holder.exitCode !== null) return;
  const exited = new Promise((resolve) => holder!.once('exit', resolve));
  holder.kill('SIGKILL');
  await exited;
});

/** A plain listener in a process of its own on 127.0.0.1:`port`, as a stray run of a stand-in would be. */
async function holdPort(port: number): Promise<ChildProcess> {
  const child = spawn(
    process.execPath,
    ['-e', `require('node:net').createServer().listen(${port}, '127.0.0.1', () => console.log('listening'))`],
    { stdio: ['ignore', 'pipe', 'inherit'] },
  );
  let output = '';
  child.stdout!.on('data', (chunk: Buffer) => (output += chunk.toString()));
  await waitFor(`a listener on ${port}`, () => {
    if (child.exitCode !== null) throw new Error(`the listener on ${port} ended: is the port taken already?`);
    return output.includes('listening') || undefined;
  }, 10_000);
  return child;
}

describe('the stand-ins\' fixed ports', () => {
  it('refuses at once to start the desktop world on a taken port, naming the process that holds it, and starts nothing', async () => {
    holder = await holdPort(4310);
    const failure = await startDesktopWorld().then(
      async (world) => {
        await world.close();
        throw new Error('the desktop world started on a taken port');
      },
      (error: unknown) => String(error),
    );
    expect(failure).toContain(`4310 by node (pid ${holder.pid})`);
    expect(failure).not.toMatch(/\b(4100|4200|4300|4320) by\b/);
    // Nothing of the world was left listening.
    expect((await standInPortsTaken()).map(({ port }) => port)).toEqual([4310]);
  }, 30_000); // "At once": well within this limit, where a wait for the port runs past it.
});
