import type { TRPC_ERROR_CODE_KEY } from '@trpc/server/rpc';

/** One HTTP request to "/trpc", as the tests read it back. */
export interface RequestLogEntry {
  method: string;
  /** The procedure paths of the request, in order. */
  paths: string[];
  batched: boolean;
  url: string;
  contentType: string | null;
  /** How many Authorization headers the request carried. */
  authorizationHeaders: number;
  /** Scopes of the bearer token, decoded without verification; null without a readable token. */
  tokenScopes: string[] | null;
}

/** A fault the tests inject for one procedure path. */
export interface ProcedureFault {
  delay_ms?: number;
  error?: { code: TRPC_ERROR_CODE_KEY; message: string };
  /** Leave this call's envelope, and every later one, out of a batch answer. */
  drop_result?: boolean;
  /** Answer the whole request with this body instead. */
  raw_body?: string;
}

export class TestControls {
  readonly requests: RequestLogEntry[] = [];
  readonly faults = new Map<string, ProcedureFault>();

  reset(): void {
    this.requests.length = 0;
    this.faults.clear();
  }

  faultFor(path: string): ProcedureFault | undefined {
    return this.faults.get(path);
  }
}
