import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startReleaseServer, type ReleaseAnswer, type RunningReleaseServer } from '../src/index.ts';

let server: RunningReleaseServer;

beforeAll(async () => {
  server = await startReleaseServer({ port: 0, latestVersion: '0.30.0' });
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
      fetch(`${server.url}/_stand-in/answer`, { method: 'PUT', body: JSON.stringify({ answer }) });
    expect((await put('outdated')).status).toBe(200);
    expect((await check('0.30.0')).body).toBe('{"is_latest_version":false}');
    const refused = await put('maybe');
    expect(refused.status).toBe(400);
    expect((await check('0.30.0')).body).toBe('{"is_latest_version":false}');
  });

  it('answers 404 elsewhere', async () => {
    expect((await fetch(`${server.url}/api/is_latest_version/`)).status).toBe(404);
    expect((await fetch(`${server.url}/other`)).status).toBe(404);
  });
});
