import type {
  ParsedProcedureInput,
  ProcedurePath,
  ProcedureResult,
  UserData,
} from '@quorvane/trpc-client';
import type { StoredUser } from '../store/api_store';
import type { AuthedContext } from '../trpc';

export type ProcedureHandler<P extends ProcedurePath> = (
  ctx: AuthedContext,
  input: ParsedProcedureInput<P>,
) => ProcedureResult<P> | Promise<ProcedureResult<P>>;

export type ProcedureHandlers<P extends ProcedurePath = ProcedurePath> = {
  [K in P]: ProcedureHandler<K>;
};

/** Paths of one router, e.g. everything under "scans.". */
export type PathsUnder<Prefix extends string> = Extract<ProcedurePath, `${Prefix}.${string}`>;

/** The user record as answers carry it: only the fields a `UserData` has. */
export function toUserData(user: StoredUser): UserData {
  const answer: UserData = { uid: user.uid };
  for (const field of ['email', 'phone', 'createdAt', 'firstName', 'lastName'] as const) {
    if (user[field] !== undefined) (answer as unknown as Record<string, unknown>)[field] = user[field];
  }
  return answer;
}
