import { request as httpRequest } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startReleaseServer, type ReleaseAnswer, type RunningReleaseServer } from '../src/index.ts';

let server: RunningReleaseServer;

beforeAll(async () => {
  server = await startReleaseServer({ port: 0, latestVersion: '0.30.0', testMode: true });
});
afterAll(() => server.close());

async function check(version: string) {
  const response = await fetch(`${server.url}/api/is_latest_version/${version}`);
  return { status: response.status, body: await response.text(), cors: response.headers.get('access-control-allow-origin') };
}

describe('release stand-in', () => {
  it('listens on loopback only', () => {
    expect(new URL(server.url).hostname).toBe('127.0.0.1');
  });

  it('answers by comparing with the latest version', async () => {
    server.setAnswer('compare');
    expect(await check('0.30.0')).toEqual({ status: 200, body: '{"is_latest_version":true}', cors: '*' });
    expect((await check('0.29.9')).body).toBe('{"is_latest_version":false}');
    expect(server.requests.at(-1)?.version).toBe('0.29.9');
  });

  it.each<[ReleaseAnswer, number, string]>([
    ['latest', 200, '{"is_latest_version":true}'],
    ['outdated', 200, '{"is_latest_version":false}'],
    ['text-true', 200, '{"is_latest_version":"true"}'],
    ['status-204', 204, ''],
    ['status-500', 500, '{"error":"internal error"}'],
    ['not-json', 200, '<html><body>maintenance</body></html>'],
    ['null', 200, 'null'],
    ['number', 200, '42'],
    ['array', 200, '[]'],
  ])('answer %s gives status %i and body %s', async (answer, status, body) => {
    server.setAnswer(answer);
    const result = await check('0.30.0');
    expect([result.status, result.body]).toEqual([status, body]);
  });

  it('switches answers over HTTP and refuses unknown ones', async () => {
    const put = (answer: string) =>
      fetch(`${server.url}/_stand-in/answer`, {
        method: 'PUT',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ answer }),
      });
    expect((await put('outdated')).status).toBe(200);
    expect((await check('0.30.0')).body).toBe('{"is_latest_version":false}');
    const refused = await put('maybe');
    expect(refused.status).toBe(400);
    expect((await check('0.30.0')).body).toBe('{"is_latest_version":false}');
  });

  it('offers the answer switch only in test mode, only as JSON and to no other origin', async () => {
    server.setAnswer('compare');
    const outsideTests = await startReleaseServer({ port: 0, latestVersion: '0.30.0' });
    try {
      const json = { 'content-type': 'application/json' };
      const attempts: [string, Record<string, string>][] = [
        [outsideTests.url, json],
        [server.url, { 'content-type': 'text/plain' }],
        [server.url, {}],
        [server.url, { ...json, origin: 'http://localhost:3000' }],
      ];
      for (const [url, headers] of attempts) {
        const response = await fetch(`${url}/_stand-in/answer`, { method: 'PUT', headers, body: '{"answer":"outdated"}' });
        expect(response.status).toBeGreaterThanOrEqual(400);
      }
      expect((await check('0.30.0')).body).toBe('{"is_latest_version":true}');
      expect((await fetch(`${outsideTests.url}/_stand-in/answer`)).status).toBe(404);
    } finally {
      await outsideTests.close();
    }
  });

  it('refuses the answer switch at a name of another site that points at loopback', async () => {
    server.setAnswer('compare');
    const { port } = new URL(server.url);
    const status = await new Promise<number>((resolve, reject) => {
      const headers = { host: `rebound.evil.example:${port}`, origin: `http://rebound.evil.example:${port}`, 'content-type': 'application/json' };
      const call = httpRequest(`${server.url}/_stand-in/answer`, { method: 'PUT', headers }, (response) => {
        response.resume();
        resolve(response.statusCode ?? 0);
      });
      call.on('error', reject);
      call.end('{"answer":"outdated"}');
    });
    expect(status).toBe(403);
    expect((await check('0.30.0')).body).toBe('{"is_latest_version":true}');
  });

  it('answers 404 elsewhere', async () => {
    expect((await fetch(`${server.url}/api/is_latest_version/`)).status).toBe(404);
    expect((await fetch(`${server.url}/other`)).status).toBe(404);
  });
});
