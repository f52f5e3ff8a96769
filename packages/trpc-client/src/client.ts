import {
  createTRPCProxyClient,
  httpBatchLink,
  httpLink,
  splitLink,
  type HTTPHeaders,
  type Operation,
} from '@trpc/client';
import type { AnyRouter } from '@trpc/server';
import { z } from 'zod';
import { acquireAccessToken, type TRPCAuthSession } from './access_token';
import { getQuorvaneApiAudience } from './build_settings';
import type { QuorvaneCallContext, QuorvaneProcedureProxy } from './procedure_proxy';
import { authScopeSchema, type AuthScope } from './scopes';

/** The longest URL, in characters, that a batched request may have. */
export const MAX_URL_LENGTH = 2048;
export const TRPC_PATH = '/trpc';
/** The longest a request waits for the server's answer before it fails, so no caller waits for ever. */
export const API_CALL_TIME_LIMIT_MS = 30_000;

export interface QuorvaneTRPCClientOptions {
  server_port: number;
  server_hostname: string;
  development?: boolean;
  /** Milliseconds a request may wait for its answer; `API_CALL_TIME_LIMIT_MS` by default. */
  callTimeLimitMs?: number;
}

export type HeadersRequest = { op: Operation } | { opList: Operation[] };

const requiredScopesSchema = z.array(authScopeSchema);

/** The platform's fetch, aborted when the answer has not come within `ms` (or when the caller aborts). */
export function fetchWithTimeLimit(ms: number): typeof fetch {
  return (input, init) => {
    const controller = new AbortController();
    const outer = init?.signal ?? undefined;
    const follow = () => controller.abort(outer?.reason);
    if (outer?.aborted) follow();
    else outer?.addEventListener('abort', follow, { once: true });
    const timer = setTimeout(() => controller.abort(new Error(`The API server gave no answer within ${ms} ms`)), ms);
    return fetch(input, { ...init, signal: controller.signal }).finally(() => {
      clearTimeout(timer);
      outer?.removeEventListener('abort', follow);
    });
  };
}

function contextOf(op: Operation): QuorvaneCallContext {
  return op.context as QuorvaneCallContext;
}

/**
 * The one client of a page. It keeps no token: each HTTP request asks the
 * identity session for one, for the scopes that request's calls name.
 */
export class Quorvane_tRPC_Client {
  readonly development: boolean;
  readonly url: string;
  readonly audience: string;
  readonly #client: QuorvaneProcedureProxy;
  #auth: TRPCAuthSession | undefined;

  constructor({
    server_port, server_hostname, development = false, callTimeLimitMs = API_CALL_TIME_LIMIT_MS,
  }: QuorvaneTRPCClientOptions) {
    this.development = development;
    const scheme = development ? 'http' : 'https';
    this.url = `${scheme}://${server_hostname}:${server_port}${TRPC_PATH}`;
    this.audience = getQuorvaneApiAudience(server_hostname);
    if (development) {
      console.log('[Quorvane_tRPC_Client] Initializing with tRPC server URL: ', this.url);
    }
    const headers = (request: HeadersRequest) => this.headers(request);
    const timedFetch = fetchWithTimeLimit(callTimeLimitMs);
    const proxy = createTRPCProxyClient<AnyRouter>({
      links: [
        splitLink({
          condition: (op) => contextOf(op).noBatch === true,
          true: httpLink({ url: this.url, fetch: timedFetch, headers: ({ op }) => headers({ op }) }),
          false: httpBatchLink({
            url: this.url,
            maxURLLength: MAX_URL_LENGTH,
            fetch: timedFetch,
            headers: ({ opList }) => headers({ opList: [...opList] }),
          }),
        }),
      ],
    });
    // The router's shape lives in the shared catalogue, not in a server type.
    this.#client = proxy as unknown as QuorvaneProcedureProxy;
  }

  get client(): QuorvaneProcedureProxy {
    return this.#client;
  }

  get auth(): TRPCAuthSession {
    if (!this.#auth) throw new Error('auth is not set for tRPC client');
    return this.#auth;
  }

  set auth(auth: TRPCAuthSession) {
    this.#auth = auth;
  }

  acquireAccessToken = (required_scopes: readonly AuthScope[] = []): Promise<string> =>
    acquireAccessToken({
      auth: this.auth,
      required_scopes,
      development: this.development,
      audience: this.audience,
    });

  /** Called once per HTTP request, with every call that request carries. */
  headers = async (request: HeadersRequest): Promise<HTTPHeaders> => {
    const operations = 'op' in request ? [request.op] : request.opList;
    if (this.development) {
      console.log('[Quorvane_tRPC_Client] headers() called with operations: ', operations);
    }

    const passed = operations.filter((op) => typeof contextOf(op).token === 'string');
    if (passed.length > 1) {
      throw new Error('More than one operation in tRPC httpBatch passed a token to headers()');
    }
    let token = passed.length === 1 ? (contextOf(passed[0]).token as string) : '';

    if (!token) {
      const scopes: AuthScope[] = [];
      for (const op of operations) {
        const named = contextOf(op).requiredScopes;
        if (!Array.isArray(named)) continue;
        const parsed = requiredScopesSchema.safeParse(named);
        if (!parsed.success) {
          throw new Error(`Invalid scopes to request access token for: ${parsed.error.message}`);
        }
        scopes.push(...parsed.data);
      }
      if (this.development) {
        console.log('[Quorvane_tRPC_Client] Adding required scopes: ', scopes);
      }
      try {
        token = await this.acquireAccessToken(scopes);
      } catch (cause) {
        console.error('Error acquiring access token for tRPC client', cause);
        throw new Error('Error acquiring access token for tRPC client', { cause });
      }
      if (!token) throw new Error('Failed to acquire access token for tRPC client');
    }

    return { Authorization: `Bearer ${token}` };
  };
}
