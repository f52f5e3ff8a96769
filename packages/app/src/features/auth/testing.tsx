import { Auth0Context } from '@auth0/auth0-react';
import type { ReactNode } from 'react';
import { vi } from 'vitest';
import type { QuorvaneAuth } from './useAuth';

/** A stand-in identity session for component tests. */
export function fakeSession(overrides: Partial<QuorvaneAuth> = {}): QuorvaneAuth {
  return {
    isLoading: false,
    isAuthenticated: false,
    user: undefined,
    error: undefined,
    getIdTokenClaims: vi.fn(async () => undefined),
    getAccessTokenSilently: vi.fn(async () => 'token'),
    getAccessTokenWithPopup: vi.fn(async () => 'token'),
    loginWithRedirect: vi.fn(async () => undefined),
    loginWithPopup: vi.fn(async () => undefined),
    logout: vi.fn(async () => undefined),
    handleRedirectCallback: vi.fn(async () => ({})),
    ...overrides,
  } as unknown as QuorvaneAuth;
}

export function signedInAs(sub: string, roles: unknown, overrides: Partial<QuorvaneAuth> = {}): QuorvaneAuth {
  return fakeSession({
    isAuthenticated: true,
    user: { sub },
    getIdTokenClaims: vi.fn(async () => ({ __raw: 'raw', sub, 'quorvane/globalRoles': roles })),
    ...overrides,
  } as Partial<QuorvaneAuth>);
}

export function SessionProvider({ session, children }: { session: QuorvaneAuth; children?: ReactNode }) {
  return <Auth0Context.Provider value={session}>{children}</Auth0Context.Provider>;
}
