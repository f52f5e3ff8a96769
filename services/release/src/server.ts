import type { IncomingMessage, ServerResponse } from 'node:http';
import {
  allowAnyOrigin, listenOnLoopback, portFromEnvironment, readBody, sendJson, testControlRefusal, testModeFromEnvironment,
  type RunningStandIn, type StandInOptions,
} from '../../listen.ts';

export const DEFAULT_RELEASE_PORT = 4310;
export const DEFAULT_LATEST_VERSION = '0.30.0';

/**
 * How the version check is answered. "compare" is the real rule (latest when
 * the asked version equals the latest version); the others let tests drive the
 * client through every answer it must handle.
 */
export const RELEASE_ANSWERS = [
  'compare',
  'latest',
  'outdated',
  'text-true',
  'status-204',
  'status-500',
  'not-json',
  'null',
  'number',
  'array',
] as const;

export type ReleaseAnswer = (typeof RELEASE_ANSWERS)[number];

export interface ReleaseServerOptions extends StandInOptions {
  latestVersion?: string;
  answer?: ReleaseAnswer;
  /** Offers the answer switch over HTTP; QUORVANE_STAND_INS_TEST_MODE=1 by default. */
  testMode?: boolean;
}

export interface VersionCheckRequest {
  version: string;
  headers: IncomingMessage['headers'];
}

export interface RunningReleaseServer extends RunningStandIn {
  setAnswer(answer: ReleaseAnswer): void;
  /** Version checks received so far, oldest first. */
  readonly requests: VersionCheckRequest[];
}

const VERSION_CHECK_PATH = /^\/api\/is_latest_version\/([^/?]+)$/;
const CONTROL_PATH = '/_stand-in/answer';

function isReleaseAnswer(value: unknown): value is ReleaseAnswer {
  return typeof value === 'string' && (RELEASE_ANSWERS as readonly string[]).includes(value);
}

function answerVersionCheck(response: ServerResponse, answer: ReleaseAnswer, version: string, latestVersion: string) {
  switch (answer) {
    case 'compare':
      return sendJson(response, 200, { is_latest_version: version === latestVersion });
    case 'latest':
      return sendJson(response, 200, { is_latest_version: true });
    case 'outdated':
      return sendJson(response, 200, { is_latest_version: false });
    case 'text-true':
      return sendJson(response, 200, { is_latest_version: 'true' });
    case 'status-204':
      response.writeHead(204);
      return response.end();
    case 'status-500':
      return sendJson(response, 500, { error: 'internal error' });
    case 'not-json':
      response.writeHead(200, { 'Content-Type': 'text/html' });
      return response.end('<html><body>maintenance</body></html>');
    case 'null':
      return sendJson(response, 200, null);
    case 'number':
      return sendJson(response, 200, 42);
    case 'array':
      return sendJson(response, 200, []);
  }
}

export async function startReleaseServer(options: ReleaseServerOptions = {}): Promise<RunningReleaseServer> {
  const port = options.port ?? portFromEnvironment('QUORVANE_RELEASE_PORT', DEFAULT_RELEASE_PORT);
  const latestVersion = options.latestVersion ?? process.env.QUORVANE_LATEST_VERSION ?? DEFAULT_LATEST_VERSION;
  let answer: ReleaseAnswer = options.answer ?? 'compare';
  const requests: VersionCheckRequest[] = [];
  const testMode = options.testMode ?? testModeFromEnvironment();

  const running = await listenOnLoopback(port, async (request, response) => {
    allowAnyOrigin(response);
    const path = new URL(request.url ?? '/', 'http://stand-in').pathname;
    try {
      if (request.method === 'OPTIONS') {
        response.writeHead(204);
        return response.end();
      }
      const versionCheck = VERSION_CHECK_PATH.exec(path);
      if (request.method === 'GET' && versionCheck) {
        const version = decodeURIComponent(versionCheck[1]!);
        requests.push({ version, headers: request.headers });
        return answerVersionCheck(response, answer, version, latestVersion);
      }
      if (path === CONTROL_PATH) {
        const refusal = testControlRefusal(request, testMode);
        if (refusal) return sendJson(response, refusal.status, { error: refusal.error });
      }
      if (path === CONTROL_PATH && request.method === 'GET') {
        return sendJson(response, 200, { answer, latest_version: latestVersion });
      }
      if (path === CONTROL_PATH && request.method === 'PUT') {
        const body: unknown = JSON.parse((await readBody(request)).toString('utf8'));
        const next = (body as { answer?: unknown } | null)?.answer;
        if (!isReleaseAnswer(next)) {
          return sendJson(response, 400, { error: `answer must be one of ${RELEASE_ANSWERS.join(', ')}` });
        }
        answer = next;
        return sendJson(response, 200, { answer });
      }
      return sendJson(response, 404, { error: 'not found' });
    } catch (error) {
      return sendJson(response, 400, { error: error instanceof Error ? error.message : 'bad request' });
    }
  });

  return {
    ...running,
    requests,
    setAnswer(next) {
      answer = next;
    },
  };
}
