import { startApiServer, type RunningApiServer } from '../http_server';
import type { SeedFixtures } from '../control_surface';
import type { ProcedureFault, RequestLogEntry } from '../test_controls';
import { startTestTokenIssuer, type MintOptions, type TestTokenIssuer } from './token_issuer';

export interface TestApi {
  server: RunningApiServer;
  issuer: TestTokenIssuer;
  /** Base URL of the tRPC endpoint. */
  trpcUrl: string;
  mint(options: MintOptions): Promise<string>;
  seed(fixtures: SeedFixtures): Promise<void>;
  setFaults(faults: Record<string, ProcedureFault>): Promise<void>;
  requests(): Promise<RequestLogEntry[]>;
  clearRequests(): Promise<void>;
  reset(): Promise<void>;
  /** Stops the API server only; the token issuer keeps running for a restart. */
  stop(): Promise<void>;
  restart(): Promise<void>;
  close(): Promise<void>;
}

export interface TestApiOptions {
  databasePath?: string;
  now?: () => number;
}

/** The API server on a free loopback port, in test mode, with its own token issuer. */
export async function startTestApi(options: TestApiOptions = {}): Promise<TestApi> {
  const issuer = await startTestTokenIssuer();
  const start = () =>
    startApiServer({
      host: '127.0.0.1',
      port: 0,
      databasePath: options.databasePath ?? ':memory:',
      auth: { jwksUrl: issuer.jwksUrl, issuer: issuer.issuer, audience: issuer.audience },
      testMode: true,
      allowedOrigins: [],
      seedDevelopmentFixtures: false,
      ...(options.now && { now: options.now }),
    });
  let server = await start();

  const control = async (method: string, route: string, body?: unknown) => {
    const response = await fetch(`${server.url}/__test/${route}`, {
      method,
      headers: { 'content-type': 'application/json' },
      ...(body !== undefined && { body: JSON.stringify(body) }),
    });
    const answer = (await response.json()) as unknown;
    if (!response.ok) throw new Error(`control ${route} failed: ${JSON.stringify(answer)}`);
    return answer;
  };

  const api: TestApi = {
    get server() {
      return server;
    },
    issuer,
    get trpcUrl() {
      return `${server.url}/trpc`;
    },
    mint: (mintOptions) => issuer.mint(mintOptions),
    seed: async (fixtures) => void (await control('POST', 'seed', fixtures)),
    setFaults: async (faults) => void (await control('PUT', 'faults', faults)),
    requests: async () => (await control('GET', 'requests')) as RequestLogEntry[],
    clearRequests: async () => void (await control('DELETE', 'requests')),
    reset: async () => void (await control('POST', 'reset')),
    stop: () => server.close(),
    restart: async () => {
      server = await start();
    },
    close: async () => {
      await server.close().catch(() => undefined);
      await issuer.close();
    },
  };
  return api;
}
