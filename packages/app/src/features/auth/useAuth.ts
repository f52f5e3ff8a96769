import { useAuth0, type Auth0ContextInterface, type User } from '@auth0/auth0-react';
import type { TRPCAuthSession } from '@quorvane/trpc-client';

/** The identity session: the identity SDK's session object. */
export type QuorvaneAuth = Auth0ContextInterface<User>;

export function useAuth(): QuorvaneAuth {
  return useAuth0();
}

/**
 * The session as the API client sees it. The SDK's silent token request is
 * overloaded (a detailed answer on request); the API client uses the plain
 * form, which the compiler cannot pick for a structural match on its own.
 */
export function asApiClientSession(auth: QuorvaneAuth): TRPCAuthSession {
  return auth as unknown as TRPCAuthSession;
}
