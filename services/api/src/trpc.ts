import { initTRPC, TRPCError } from '@trpc/server';
import { findIllFormedText, NOT_UNICODE_MESSAGE } from '@quorvane/common';
import { requiredScopesOf, type ProcedurePath } from '@quorvane/trpc-client';
import { checkAccessBeforeInput } from './access_before_input';
import type { VerifiedCaller } from './auth/token_verifier';
import type { ApiStore, StoredUser } from './store/api_store';
import type { TestControls } from './test_controls';

export interface ApiContext {
  store: ApiStore;
  /** The verified caller, or why the bearer token was refused. */
  caller: VerifiedCaller | null;
  callerRejection: string | null;
  now: () => number;
  controls: TestControls | null;
}

/** The caller as handlers see it: verified token plus the app-database user it is linked to. */
export interface Actor extends VerifiedCaller {
  user: StoredUser | null;
}

export type AuthedContext = ApiContext & { actor: Actor };

// Stack traces stay on the server; callers get the code and the message.
const t = initTRPC.context<ApiContext>().create({ isDev: false });

export const router = t.router;

const injectFaults = t.middleware(async ({ ctx, path, next }) => {
  const fault = ctx.controls?.faultFor(path);
  if (fault?.delay_ms) await new Promise((resolve) => setTimeout(resolve, fault.delay_ms));
  if (fault?.error) throw new TRPCError({ code: fault.error.code, message: fault.error.message });
  return next();
});

const authenticate = t.middleware(({ ctx, next }) => {
  if (!ctx.caller) {
    throw new TRPCError({
      code: 'UNAUTHORIZED',
      message: ctx.callerRejection ?? 'A bearer access token is required',
    });
  }
  const linked = ctx.store.usersBySubject(ctx.caller.sub);
  const actor: Actor = { ...ctx.caller, user: linked[0] ?? null };
  return next({ ctx: { ...ctx, actor } });
});

/**
 * Text that is not valid Unicode (a lone surrogate, sent as "\ud800") would be
 * stored as U+FFFD and read back changed: it is refused where it arrives,
 * before any schema reads it.
 */
const refuseBrokenText = t.middleware(({ rawInput, next }) => {
  if (findIllFormedText(rawInput) !== undefined) {
    throw new TRPCError({ code: 'BAD_REQUEST', message: NOT_UNICODE_MESSAGE });
  }
  return next();
});

/** Every procedure: faults (tests only), then the token, then the input's text, before anything else runs. */
export const authedProcedure = t.procedure.use(injectFaults).use(authenticate).use(refuseBrokenText);

/** Who may call, decided from the raw input before the input's schema parses it. */
export function requireAccessBeforeInput(path: ProcedurePath) {
  return t.middleware(({ ctx, rawInput, next }) => {
    checkAccessBeforeInput(path, ctx as AuthedContext, rawInput);
    return next();
  });
}

/** Runs after input validation, since some scopes depend on the input's form. */
export function requireCatalogueScopes(path: ProcedurePath) {
  return t.middleware(({ ctx, input, next }) => {
    const caller = (ctx as AuthedContext).actor;
    const missing = requiredScopesOf(path, input as never).filter((scope) => !caller.scopes.has(scope));
    if (missing.length > 0) {
      throw new TRPCError({
        code: 'FORBIDDEN',
        message: `Access token lacks the scope(s): ${missing.join(', ')}`,
      });
    }
    return next();
  });
}
