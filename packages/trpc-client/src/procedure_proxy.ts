import type {
  ProcedureCatalogue,
  ProcedureInput,
  ProcedurePath,
  ProcedureResult,
} from './catalogue';
import type { AuthScope } from './scopes';

/** What a caller may attach to one call; read only by the client's links and headers. */
export interface QuorvaneCallContext {
  /** Scopes the token must carry for this call, besides openid, profile and email. */
  requiredScopes?: AuthScope[];
  /** Exactly `true` sends the call in a request of its own. */
  noBatch?: boolean;
  /** A ready access token; a non-empty one serves the whole request as is. */
  token?: string;
  [key: string]: unknown;
}

export interface QuorvaneCallOptions {
  context?: QuorvaneCallContext;
  signal?: AbortSignal;
}

type CallArguments<P extends ProcedurePath> = undefined extends ProcedureInput<P>
  ? [input?: ProcedureInput<P>, options?: QuorvaneCallOptions]
  : [input: ProcedureInput<P>, options?: QuorvaneCallOptions];

type ProcedureCaller<P extends ProcedurePath> = ProcedureCatalogue[P]['kind'] extends 'query'
  ? { query(...args: CallArguments<P>): Promise<ProcedureResult<P>> }
  : { mutate(...args: CallArguments<P>): Promise<ProcedureResult<P>> };

type Nest<Path extends string, Leaf> = Path extends `${infer Head}.${infer Rest}`
  ? { [K in Head]: Nest<Rest, Leaf> }
  : { [K in Path]: Leaf };

type UnionToIntersection<U> = (U extends unknown ? (arg: U) => void : never) extends (
  arg: infer I,
) => void
  ? I
  : never;

/**
 * The procedure proxy: `client.admin.users.list.query()`, `client.scans.upload.mutate(scan)`.
 * Routers nest by the segments of the path.
 */
export type QuorvaneProcedureProxy = UnionToIntersection<
  { [P in ProcedurePath]: Nest<P, ProcedureCaller<P>> }[ProcedurePath]
>;
