import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { createStandInServer, standInScheme } from '../../tls';
import { nodeHTTPRequestHandler } from '@trpc/server/adapters/node-http';
import {
  createTokenVerifier,
  peekTokenScopes,
  TokenRejected,
  type TokenVerifier,
  type VerifiedCaller,
} from './auth/token_verifier';
import type { ApiSettings } from './config';
import { handleControlRequest, isLoopback } from './control_surface';
import { seedDevelopmentFixtures } from './dev_fixtures';
import { createApiRouter } from './router';
import { ApiStore } from './store/api_store';
import { openDatabase } from './store/database';
import { TestControls, type RequestLogEntry } from './test_controls';
import type { ApiContext } from './trpc';

const TRPC_PREFIX = '/trpc/';
/** A batch of scans is a few hundred kilobytes; anything far larger is refused unread. */
const MAX_BODY_BYTES = 8 * 1024 * 1024;

export interface RunningApiServer {
  url: string;
  port: number;
  store: ApiStore;
  controls: TestControls | null;
  close(): Promise<void>;
}

export interface ApiServerOptions extends ApiSettings {
  /** Replaces the clock, for tests of server-stamped times. */
  now?: () => number;
  /** Replaces the identity provider's key set check (never used outside tests of this server). */
  verifier?: TokenVerifier;
}

function bearerToken(req: http.IncomingMessage): string | null {
  const header = req.headers.authorization;
  if (!header?.startsWith('Bearer ')) return null;
  return header.slice('Bearer '.length).trim() || null;
}

function countHeaders(req: http.IncomingMessage, name: string): number {
  let count = 0;
  for (let i = 0; i < req.rawHeaders.length; i += 2) {
    if (req.rawHeaders[i].toLowerCase() === name) count += 1;
  }
  return count;
}

function logEntry(req: http.IncomingMessage, url: URL): RequestLogEntry {
  const token = bearerToken(req);
  return {
    method: req.method ?? '',
    paths: decodeURIComponent(url.pathname.slice(TRPC_PREFIX.length)).split(','),
    batched: url.searchParams.get('batch') === '1',
    url: req.url ?? '',
    contentType: req.headers['content-type'] ?? null,
    authorizationHeaders: countHeaders(req, 'authorization'),
    tokenScopes: token ? peekTokenScopes(token) : null,
  };
}

function isAllowedOrigin(origin: string, allowed: readonly string[]): boolean {
  if (allowed.includes(origin)) return true;
  try {
    const { protocol, hostname } = new URL(origin);
    return protocol === 'http:' && (hostname === 'localhost' || hostname === '127.0.0.1');
  } catch {
    return false;
  }
}

/** The web client calls from its own origin, so the browser asks first. */
function applyCors(req: http.IncomingMessage, res: http.ServerResponse, allowed: readonly string[]): boolean {
  const origin = req.headers.origin;
  if (origin && isAllowedOrigin(origin, allowed)) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Vary', 'Origin');
    res.setHeader('Access-Control-Allow-Headers', 'authorization, content-type');
    res.setHeader('Access-Control-Allow-Methods', 'GET, POST, OPTIONS');
    res.setHeader('Access-Control-Max-Age', '600');
  }
  if (req.method === 'OPTIONS') {
    res.statusCode = 204;
    res.end();
    return true;
  }
  return false;
}

/**
 * Test faults that change the answer itself: a raw body in place of tRPC's,
 * or a batch answer cut short before a given call.
 */
function rewriteAnswer(res: http.ServerResponse, paths: string[], controls: TestControls): void {
  const faults = paths.map((path) => controls.faultFor(path));
  const raw = faults.find((fault) => fault?.raw_body !== undefined)?.raw_body;
  const cut = faults.findIndex((fault) => fault?.drop_result);
  if (raw === undefined && cut < 0) return;
  const end = res.end.bind(res) as (body?: unknown) => http.ServerResponse;
  res.end = ((body?: unknown) => {
    let answer = raw;
    if (answer === undefined) {
      const envelopes = JSON.parse(String(body)) as unknown;
      answer = JSON.stringify(Array.isArray(envelopes) ? envelopes.slice(0, cut) : envelopes);
    }
    res.statusCode = 200;
    res.setHeader('content-length', Buffer.byteLength(answer));
    return end(answer);
  }) as typeof res.end;
}

export async function startApiServer(options: ApiServerOptions): Promise<RunningApiServer> {
  if (options.testMode && !isLoopback(options.host)) {
    throw new Error('The test control surface may only listen on a loopback address');
  }
  const db = openDatabase(options.databasePath);
  const store = new ApiStore(db);
  if (options.seedDevelopmentFixtures) seedDevelopmentFixtures(store);
  const now = options.now ?? (() => Date.now());
  const controls = options.testMode ? new TestControls() : null;
  const verify = options.verifier ?? createTokenVerifier(options.auth);
  const appRouter = createApiRouter(now);

  async function createContext(req: http.IncomingMessage): Promise<ApiContext> {
    const token = bearerToken(req);
    let caller: VerifiedCaller | null = null;
    let callerRejection: string | null = null;
    if (token) {
      try {
        caller = await verify(token);
      } catch (error) {
        callerRejection = error instanceof TokenRejected ? error.message : 'Access token could not be verified';
      }
    }
    return { store, caller, callerRejection, now, controls };
  }

  const server = createStandInServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://localhost');
    if (applyCors(req, res, options.allowedOrigins)) return;

    if (controls && url.pathname.startsWith('/__test/')) {
      void handleControlRequest(req, res, url, { store, controls });
      return;
    }
    if (!url.pathname.startsWith(TRPC_PREFIX)) {
      res.statusCode = 404;
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({ error: 'Not found' }));
      return;
    }
    const entry = logEntry(req, url);
    if (controls) {
      controls.requests.push(entry);
      rewriteAnswer(res, entry.paths, controls);
    }
    void nodeHTTPRequestHandler({
      req,
      res,
      path: url.pathname.slice(TRPC_PREFIX.length),
      router: appRouter,
      batching: { enabled: true },
      maxBodySize: MAX_BODY_BYTES,
      createContext: ({ req: request }) => createContext(request),
      onError: ({ error, path }) => {
        if (error.code === 'INTERNAL_SERVER_ERROR') console.error(`[api] ${path ?? '?'} failed:`, error);
      },
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, options.host, () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `${standInScheme()}://${options.host}:${port}`,
    port,
    store,
    controls,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((error) => {
          db.close();
          if (error) reject(error);
          else resolve();
        });
      }),
  };
}
