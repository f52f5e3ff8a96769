// Shared by the stand-ins: each listens on loopback only, on a fixed port taken
// from its environment variable (0 picks a free port, as the tests do).
import type { IncomingMessage, RequestListener, ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { createStandInServer, standInScheme } from './tls';

export { portFromEnvironment } from './environment';
import { readEnv } from './environment';

export const LOOPBACK_HOST = '127.0.0.1';

export interface StandInOptions {
  port?: number;
}

export interface RunningStandIn {
  url: string;
  close(): Promise<void>;
}

export async function listenOnLoopback(port: number, handler: RequestListener): Promise<RunningStandIn> {
  const server = createStandInServer(handler);
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, LOOPBACK_HOST, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const { port: boundPort } = server.address() as AddressInfo;
  return {
    url: `${standInScheme()}://${LOOPBACK_HOST}:${boundPort}`,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((error) => (error ? reject(error) : resolve()));
      }),
  };
}

/** Pages of the desktop shell's own origin call the stand-ins across origins. */
export function allowAnyOrigin(response: ServerResponse): void {
  response.setHeader('Access-Control-Allow-Origin', '*');
  response.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, OPTIONS');
  response.setHeader('Access-Control-Allow-Headers', 'Content-Type');
}

export async function readBody(request: IncomingMessage, limitBytes = 20 * 1024 * 1024): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request) {
    size += (chunk as Buffer).length;
    if (size > limitBytes) throw new Error('request body too large');
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

export function sendJson(response: ServerResponse, status: number, body: unknown): void {
  response.writeHead(status, { 'Content-Type': 'application/json' });
  response.end(JSON.stringify(body));
}

/** Whether the release and inference stand-ins offer their test switches (QUORVANE_STAND_INS_TEST_MODE=1). */
export function testModeFromEnvironment(): boolean {
  return readEnv('QUORVANE_STAND_INS_TEST_MODE') === '1';
}

/** The origins a stand-in is served at: the loopback names with the port it listens on. */
function ownOrigins(request: IncomingMessage): Set<string> {
  const port = request.socket.localPort;
  return new Set(['127.0.0.1', 'localhost', '[::1]'].map((name) => `${standInScheme()}://${name}:${port}`));
}

/**
 * Why a call to a stand-in's test switch is refused, or undefined when it may
 * go on. Switches exist only in test mode; one that changes something takes a
 * JSON body only (a web page may send "text/plain" to any address without
 * asking first, but not JSON); and no web page of another origin may use one.
 */
export function testControlRefusal(request: IncomingMessage, testMode: boolean): { status: number; error: string } | undefined {
  if (!testMode) return { status: 404, error: 'not found' };
  // The Host and Origin headers are the caller's to write: a page whose own
  // name has been pointed at loopback (DNS rebinding) sends its name in both.
  // Only the stand-in's own addresses count.
  const own = ownOrigins(request);
  const host = request.headers.host;
  if (host === undefined || !own.has(`${standInScheme()}://${host.toLowerCase()}`)) {
    return { status: 403, error: 'test controls answer only at the stand-in\'s own address' };
  }
  const origin = request.headers.origin;
  if (origin !== undefined && !own.has(origin.toLowerCase())) {
    return { status: 403, error: 'test controls take no calls from other origins' };
  }
  const contentType = request.headers['content-type']?.split(';')[0]?.trim().toLowerCase();
  if (request.method !== 'GET' && request.method !== 'HEAD' && contentType !== 'application/json') {
    return { status: 415, error: 'test controls take application/json' };
  }
  return undefined;
}
