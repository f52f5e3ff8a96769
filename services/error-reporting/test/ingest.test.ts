import { request as httpRequest } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { parseEnvelope, startErrorReportingIngest, type RunningErrorReportingIngest } from '../src/index.ts';

let ingest: RunningErrorReportingIngest;

beforeAll(async () => {
  ingest = await startErrorReportingIngest({ port: 0, testMode: true });
});
afterAll(() => ingest.close());
beforeEach(() => ingest.clear());

const eventEnvelope = (message: string) =>
  [
    JSON.stringify({ event_id: 'abc', dsn: ingest.dsn, sent_at: '2026-01-01T00:00:00Z' }),
    JSON.stringify({ type: 'event' }),
    JSON.stringify({ message, level: 'error' }),
  ].join('\n');

function post(body: string | Buffer, query = `?sentry_key=${new URL(ingest.dsn).username}&sentry_version=7`) {
  return fetch(`${ingest.url}/api/1/envelope/${query}`, {
    method: 'POST',
    body: typeof body === 'string' ? body : new Blob([new Uint8Array(body)]),
  });
}

describe('envelope parsing', () => {
  it('reads items with and without a length, binary payloads included', () => {
    const binary = Buffer.from([0x00, 0x0a, 0xff, 0x0a]);
    const data = Buffer.concat([
      Buffer.from('{"event_id":"1"}\n{"type":"event"}\n{"message":"boom"}\n'),
      Buffer.from(`{"type":"replay_recording","length":${binary.length}}\n`),
      binary,
      Buffer.from('\n{"type":"client_report","length":2}\n{}'),
    ]);
    const envelope = parseEnvelope(data);
    expect(envelope.header).toEqual({ event_id: '1' });
    expect(envelope.items.map((item) => item.header.type)).toEqual(['event', 'replay_recording', 'client_report']);
    expect(envelope.items[0]!.payload).toEqual({ message: 'boom' });
    expect(envelope.items[1]!.raw.equals(binary)).toBe(true);
    expect(envelope.items[2]!.payload).toEqual({});
  });

  it.each([
    ['not json', 'envelope header'],
    ['[1]\n', 'envelope header is not a JSON object'],
    ['{}\n{"type":"event","length":100}\n{}', 'item length runs past the envelope'],
  ])('refuses %j', (text, message) => {
    expect(() => parseEnvelope(Buffer.from(text))).toThrow(message === 'envelope header' ? undefined : message);
  });
});

describe('error-reporting ingest', () => {
  it('records envelopes sent with its public key', async () => {
    const response = await post(eventEnvelope('boom'));
    expect(response.status).toBe(200);
    expect(response.headers.get('access-control-allow-origin')).toBe('*');
    const envelope = await ingest.waitForEnvelope((e) => e.items.some((item) => item.header.type === 'event'));
    expect(envelope.items[0]!.payload).toEqual({ message: 'boom', level: 'error' });
    expect(envelope.text).toContain('boom');

    const listed = (await (await fetch(`${ingest.url}/_stand-in/envelopes`)).json()) as unknown[];
    expect(listed).toHaveLength(1);
  });

  it('accepts the key from the envelope header when the address has none', async () => {
    expect((await post(eventEnvelope('from header'), '')).status).toBe(200);
    expect(ingest.envelopes).toHaveLength(1);
  });

  it.each([
    ['a wrong key', '?sentry_key=ffffffffffffffffffffffffffffffff', 'envelope', 401],
    ['an unknown project', '', 'project', 404],
    ['a malformed body', '', 'malformed', 400],
  ])('refuses %s', async (_name, query, kind, status) => {
    const path = kind === 'project' ? '/api/2/envelope/' : '/api/1/envelope/';
    const body = kind === 'malformed' ? 'nonsense' : kind === 'project' ? eventEnvelope('x') : eventEnvelope('x').replace(/"dsn":"[^"]*",/, '');
    const response = await fetch(`${ingest.url}${path}${query}`, { method: 'POST', body });
    expect(response.status).toBe(status);
    expect(ingest.envelopes).toHaveLength(0);
  });

  it('waits for an envelope that arrives later, and times out when none does', async () => {
    const waiting = ingest.waitForEnvelope((e) => e.text.includes('late'));
    await post(eventEnvelope('late'));
    await expect(waiting).resolves.toMatchObject({ projectId: '1' });
    await expect(ingest.waitForEnvelope(() => false, 50)).rejects.toThrow('no matching envelope within 50 ms');
  });
});

it('expands compressed replay recordings for leak checks', async () => {
  const { deflateSync } = await import('node:zlib');
  const recording = Buffer.concat([Buffer.from('{"segment_id":0}\n'), deflateSync('[{"type":4,"data":{"href":"/patient"}}]')]);
  const body = Buffer.concat([
    Buffer.from(`${JSON.stringify({ event_id: 'r', dsn: ingest.dsn })}\n`),
    Buffer.from(`${JSON.stringify({ type: 'replay_recording', length: recording.length })}\n`),
    recording,
  ]);
  expect((await post(body)).status).toBe(200);
  expect(ingest.envelopes[0]!.text).toContain('"href":"/patient"');
});

/** A call whose Host and Origin headers a browser page could have written (fetch keeps Host to itself). */
function rawRequest(url: string, method: string, headers: Record<string, string>): Promise<number> {
  return new Promise((resolve, reject) => {
    const call = httpRequest(url, { method, headers }, (response) => {
      response.resume();
      resolve(response.statusCode ?? 0);
    });
    call.on('error', reject);
    call.end();
  });
}

describe('the recorded envelopes', () => {
  beforeEach(async () => {
    await post(eventEnvelope('kept'));
  });

  it('are offered only in test mode', async () => {
    const outsideTests = await startErrorReportingIngest({ port: 0, testMode: false });
    try {
      expect((await fetch(`${outsideTests.url}/_stand-in/envelopes`)).status).toBe(404);
      expect((await fetch(`${outsideTests.url}/_stand-in/envelopes`, { method: 'DELETE' })).status).toBe(404);
    } finally {
      await outsideTests.close();
    }
  });

  it('answer no page of another origin and no name other than the stand-in\'s own', async () => {
    const port = new URL(ingest.url).port;
    const refused: [string, Record<string, string>][] = [
      ['GET', { origin: 'https://evil.example' }],
      ['DELETE', { origin: 'https://evil.example', 'content-type': 'application/json' }],
      // A name of the attacker's, resolved to loopback: Host and Origin agree with each other.
      ['GET', { host: `rebound.evil.example:${port}` }],
      ['DELETE', { host: `rebound.evil.example:${port}`, origin: `http://rebound.evil.example:${port}`, 'content-type': 'application/json' }],
    ];
    for (const [method, headers] of refused) {
      expect(await rawRequest(`${ingest.url}/_stand-in/envelopes`, method, headers)).toBe(403);
    }
    expect(ingest.envelopes).toHaveLength(1);
    for (const host of [`127.0.0.1:${port}`, `localhost:${port}`]) {
      expect(await rawRequest(`${ingest.url}/_stand-in/envelopes`, 'GET', { host })).toBe(200);
    }
    expect(await rawRequest(`${ingest.url}/_stand-in/envelopes`, 'DELETE', { 'content-type': 'application/json', origin: `http://localhost:${port}` })).toBe(200);
    expect(ingest.envelopes).toHaveLength(0);
  });
});
