import net from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { RunningStandIn } from '../../listen.ts';

// An address whose percent-encoding is broken, or names bytes that are not
// UTF-8, names nothing: every stand-in answers it with 400 (or, where the path
// is no route of its own, 404), and goes on serving. Sent over a raw socket,
// byte for byte as written: a client library would mend or refuse them.

interface StandIn {
  name: string;
  start: () => Promise<RunningStandIn>;
  /** Addresses that name a route of the stand-in's own that decodes its path. */
  ownRoutes: string[];
}

const BROKEN_ENCODINGS = ['%', '%E0%A4%A', '%ZZ', '%C0%AF', '%ED%A0%80', '%FF', 'a%2'];

/** The stand-ins' own start functions, on free ports. */
const STAND_INS: StandIn[] = [
  {
    name: 'api',
    start: async () => {
      process.env.QUORVANE_API_PORT = '0';
      process.env.QUORVANE_API_DATABASE = ':memory:';
      return (await import('../../api/src/index.ts')).start();
    },
    ownRoutes: [
      ...BROKEN_ENCODINGS.map((broken) => `/trpc/${broken}`),
      '/trpc/users.get_associated_quorvane_users,%E0%A4%A?batch=1',
      `/trpc/users.get_associated_quorvane_users?input=%E0%A4%A`,
      `/trpc/users.get_associated_quorvane_users?input=%22%ED%A0%80%22`,
    ],
  },
  {
    name: 'identity',
    start: async () => {
      process.env.QUORVANE_IDENTITY_PORT = '0';
      return (await import('../../identity/src/index.ts')).start();
    },
    ownRoutes: BROKEN_ENCODINGS.flatMap((broken) => [`/interaction/${broken}`, `/interaction/${broken}/login`]),
  },
  {
    name: 'release',
    start: async () => (await import('../src/index.ts')).start({ port: 0 }),
    ownRoutes: BROKEN_ENCODINGS.map((broken) => `/api/is_latest_version/${broken}`),
  },
  {
    name: 'inference',
    start: async () => (await import('../../inference/src/index.ts')).start({ port: 0 }),
    ownRoutes: [],
  },
  {
    name: 'error-reporting',
    start: async () => (await import('../../error-reporting/src/index.ts')).start({ port: 0 }),
    ownRoutes: [],
  },
];

/** Addresses of no stand-in's routes, sent to every one of them. */
const FOREIGN_ADDRESSES = [
  ...BROKEN_ENCODINGS.map((broken) => `/${broken}`),
  '/api/%/envelope/',
  '/api/models/%E0%A4%A',
  '/__test/%',
  '/_stand-in/%E0%A4%A',
  '/_control/%',
];

/** The status line's code of one raw GET, or what became of it. */
function rawGet(url: string, target: string): Promise<number | string> {
  const { hostname, port } = new URL(url);
  return new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname);
    let answer = '';
    socket.setTimeout(10_000, () => {
      socket.destroy();
      resolve('no answer');
    });
    socket.on('connect', () => socket.write(`GET ${target} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nConnection: close\r\n\r\n`));
    socket.on('data', (chunk: Buffer) => (answer += chunk.toString('latin1')));
    socket.on('error', (error) => resolve(`failed: ${error.message}`));
    socket.on('close', () => {
      const status = /^HTTP\/1\.1 (\d{3})/.exec(answer);
      resolve(status ? Number(status[1]) : `closed without an answer`);
    });
  });
}

describe.each(STAND_INS)('the $name stand-in, given malformed addresses', ({ start, ownRoutes }) => {
  let running: RunningStandIn;
  const escaped: unknown[] = [];
  const record = (failure: unknown) => escaped.push(failure);

  beforeAll(async () => {
    process.on('uncaughtException', record);
    process.on('unhandledRejection', record);
    running = await start();
  });
  afterAll(async () => {
    process.off('uncaughtException', record);
    process.off('unhandledRejection', record);
    await running?.close();
  });

  it.each(ownRoutes.length > 0 ? ownRoutes : ['(none)'])('answers 400 to its own route %s', async (target) => {
    if (target === '(none)') return;
    expect(await rawGet(running.url, target)).toBe(400);
  });

  it.each(FOREIGN_ADDRESSES)('answers %s with 400 or 404', async (target) => {
    expect([400, 404]).toContain(await rawGet(running.url, target));
  });

  it('goes on serving, and no failure escaped a request', async () => {
    for (const target of [...ownRoutes, ...FOREIGN_ADDRESSES]) await rawGet(running.url, target);
    expect(await rawGet(running.url, '/')).toBeLessThan(500);
    expect(escaped).toEqual([]);
  });
});
