import { gunzipSync, inflateSync } from 'node:zlib';
import {
  allowAnyOrigin, listenOnLoopback, portFromEnvironment, readBody, sendJson, testControlRefusal, testModeFromEnvironment,
  type RunningStandIn, type StandInOptions,
} from '../../listen.ts';
import { parseEnvelope, type Envelope } from './envelope.ts';

export const DEFAULT_ERROR_REPORTING_PORT = 4320;
export const DEFAULT_PROJECT_ID = '1';
// Stand-in key only; deployments get theirs from the error-reporting service.
export const DEFAULT_PUBLIC_KEY = '0123456789abcdef0123456789abcdef';

export interface ErrorReportingOptions extends StandInOptions {
  projectId?: string;
  publicKey?: string;
  /** Offers the recorded envelopes at `/_stand-in/envelopes`; QUORVANE_STAND_INS_TEST_MODE=1 by default. */
  testMode?: boolean;
}

export interface ReceivedEnvelope extends Envelope {
  projectId: string;
  /** The whole request body as text, replay recordings expanded, for checks that nothing leaked anywhere in it. */
  text: string;
}

export interface RunningErrorReportingIngest extends RunningStandIn {
  /** The DSN a client build points at this ingest. */
  dsn: string;
  readonly envelopes: ReceivedEnvelope[];
  clear(): void;
  /** Resolves with the first recorded envelope that matches, waiting for it when needed. */
  waitForEnvelope(matches: (envelope: ReceivedEnvelope) => boolean, timeoutMs?: number): Promise<ReceivedEnvelope>;
}

const ENVELOPE_PATH = /^\/api\/([0-9]+)\/envelope\/?$/;
const CONTROL_PATH = '/_stand-in/envelopes';

function decodeBody(body: Buffer, encoding: string | undefined): Buffer {
  if (encoding === 'gzip') return gunzipSync(body);
  if (encoding === 'deflate') return inflateSync(body);
  return body;
}

// Replay recordings are a JSON header line and then the recording, which the
// SDK compresses when it can; expand it so checks see what was recorded.
function recordingText(raw: Buffer): string {
  const newline = raw.indexOf(0x0a);
  const body = newline === -1 ? raw : raw.subarray(newline + 1);
  try {
    return inflateSync(body).toString('utf8');
  } catch {
    return body.toString('utf8');
  }
}

function readableText(envelope: Envelope, body: Buffer): string {
  const recordings = envelope.items
    .filter((item) => item.header.type === 'replay_recording')
    .map((item) => recordingText(item.raw));
  return [body.toString('utf8'), ...recordings].join('\n');
}

function summary(envelope: ReceivedEnvelope) {
  return {
    project_id: envelope.projectId,
    header: envelope.header,
    items: envelope.items.map((item) => ({ header: item.header, payload: Buffer.isBuffer(item.payload) ? null : item.payload })),
  };
}

export async function startErrorReportingIngest(options: ErrorReportingOptions = {}): Promise<RunningErrorReportingIngest> {
  const port = options.port ?? portFromEnvironment('QUORVANE_ERROR_REPORTING_PORT', DEFAULT_ERROR_REPORTING_PORT);
  const projectId = options.projectId ?? DEFAULT_PROJECT_ID;
  const publicKey = options.publicKey ?? DEFAULT_PUBLIC_KEY;
  const envelopes: ReceivedEnvelope[] = [];
  const waiters = new Set<() => void>();
  const testMode = options.testMode ?? testModeFromEnvironment();

  const running = await listenOnLoopback(port, async (request, response) => {
    allowAnyOrigin(response);
    const url = new URL(request.url ?? '/', 'http://stand-in');
    try {
      if (request.method === 'OPTIONS') {
        response.writeHead(204);
        return response.end();
      }
      const envelopePath = ENVELOPE_PATH.exec(url.pathname);
      if (request.method === 'POST' && envelopePath) {
        if (envelopePath[1] !== projectId) return sendJson(response, 404, { detail: 'unknown project' });
        const body = decodeBody(await readBody(request), request.headers['content-encoding']);
        const envelope = parseEnvelope(body);
        const dsn = typeof envelope.header.dsn === 'string' ? envelope.header.dsn : undefined;
        const key = url.searchParams.get('sentry_key') ?? (dsn ? new URL(dsn).username : undefined);
        if (key !== publicKey) return sendJson(response, 401, { detail: 'unknown public key' });
        envelopes.push({ ...envelope, projectId, text: readableText(envelope, body) });
        for (const wake of waiters) wake();
        return sendJson(response, 200, { id: envelope.header.event_id ?? null });
      }
      if (url.pathname === CONTROL_PATH) {
        // What the application reported may hold patients' data: no page may read or clear it.
        const refusal = testControlRefusal(request, testMode);
        if (refusal) return sendJson(response, refusal.status, { error: refusal.error });
      }
      if (url.pathname === CONTROL_PATH && request.method === 'GET') {
        return sendJson(response, 200, envelopes.map(summary));
      }
      if (url.pathname === CONTROL_PATH && request.method === 'DELETE') {
        envelopes.length = 0;
        return sendJson(response, 200, {});
      }
      return sendJson(response, 404, { detail: 'not found' });
    } catch (error) {
      return sendJson(response, 400, { detail: error instanceof Error ? error.message : 'bad request' });
    }
  });

  const host = new URL(running.url).host;
  return {
    ...running,
    dsn: `http://${publicKey}@${host}/${projectId}`,
    envelopes,
    clear() {
      envelopes.length = 0;
    },
    waitForEnvelope(matches, timeoutMs = 5000) {
      return new Promise((resolve, reject) => {
        let timer: ReturnType<typeof setTimeout> | undefined;
        const check = () => {
          const found = envelopes.find(matches);
          if (!found) return false;
          waiters.delete(check);
          clearTimeout(timer);
          resolve(found);
          return true;
        };
        if (check()) return;
        timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`no matching envelope within ${timeoutMs} ms (${envelopes.length} received)`));
        }, timeoutMs);
        waiters.add(check);
      });
    },
  };
}
