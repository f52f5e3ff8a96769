import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { createStandInServer, standInScheme } from '../../tls';
import { TRPCError } from '@trpc/server';
import { nodeHTTPRequestHandler } from '@trpc/server/adapters/node-http';
import { nodeHTTPJSONContentTypeHandler } from '@trpc/server/adapters/node-http/content-type/json';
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

/**
 * The address's procedure paths, or null when its percent-encoding is broken
 * ("%", "%E0%A4%A") or names bytes that are not UTF-8: such an address names
 * no procedure. The query is held to the same rule, since the input it
 * carries would otherwise be read with U+FFFD in place of the broken bytes.
 */
function procedurePaths(url: URL, rawUrl: string): string[] | null {
  try {
    const query = rawUrl.includes('?') ? rawUrl.slice(rawUrl.indexOf('?') + 1) : '';
    for (const part of query.split(/[&=]/)) decodeURIComponent(part.replace(/\+/g, ' '));
    return decodeURIComponent(url.pathname.slice(TRPC_PREFIX.length)).split(',');
  } catch {
    return null;
  }
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const jsonInputs = nodeHTTPJSONContentTypeHandler();

type BodyResult =
  | { ok: true; data: string | undefined; preprocessed: false }
  | { ok: false; error: TRPCError };

/**
 * The body read whole as bytes and decoded once. Decoding chunk by chunk, as
 * the adapter's own reader does, turns a character split across two chunks
 * into two U+FFFD; and bytes that are not UTF-8 are refused rather than
 * replaced, so every text is stored as it was written.
 */
function readBody(req: http.IncomingMessage): Promise<BodyResult> {
  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let done = false;
    const finish = (result: BodyResult) => {
      if (done) return;
      done = true;
      resolve(result);
    };
    req.on('data', (chunk: Buffer) => {
      if (done) return;
      size += chunk.length;
      if (size > MAX_BODY_BYTES) finish({ ok: false, error: new TRPCError({ code: 'PAYLOAD_TOO_LARGE' }) });
      else chunks.push(chunk);
    });
    req.on('error', () => finish({ ok: false, error: new TRPCError({ code: 'BAD_REQUEST', message: 'The request body could not be read' }) }));
    req.on('end', () => {
      if (size === 0) return finish({ ok: true, data: undefined, preprocessed: false });
      try {
        finish({ ok: true, data: utf8.decode(Buffer.concat(chunks)), preprocessed: false });
      } catch {
        finish({ ok: false, error: new TRPCError({ code: 'BAD_REQUEST', message: 'The request body is not valid UTF-8' }) });
      }
    });
  });
}

/** Every body is read as JSON, as the adapter's fallback does, but through `readBody`. */
const wholeBodyJson = {
  isMatch: () => true,
  getBody: ({ req }: { req: http.IncomingMessage }) => readBody(req),
  getInputs: jsonInputs.getInputs,
} as unknown as typeof jsonInputs;

function logEntry(req: http.IncomingMessage, url: URL, paths: string[]): RequestLogEntry {
  const token = bearerToken(req);
  return {
    method: req.method ?? '',
    paths,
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

  const refuseAddress = (res: http.ServerResponse) => {
    res.statusCode = 400;
    res.setHeader('content-type', 'application/json');
    res.end(JSON.stringify({ error: 'The request address is not valid: broken percent-encoding or not UTF-8' }));
  };

  const server = createStandInServer((req, res) => {
    let url: URL;
    try {
      url = new URL(req.url ?? '/', 'http://localhost');
    } catch {
      refuseAddress(res);
      return;
    }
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
    const paths = procedurePaths(url, req.url ?? '/');
    if (paths === null) {
      refuseAddress(res);
      return;
    }
    const entry = logEntry(req, url, paths);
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
      experimental_contentTypeHandlers: [wholeBodyJson],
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
