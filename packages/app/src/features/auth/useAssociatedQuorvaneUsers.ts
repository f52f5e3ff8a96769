import { useTRPC, type UserData } from '@quorvane/trpc-client';
import useSWR, { type SWRResponse } from 'swr';
import { asApiClientSession, useAuth } from './useAuth';

export const ASSOCIATED_USERS_CACHE_KEY = '/api/auth/associated-users';

/** Per signed-in subject, like the roles: one user's records never answer for another. */
export function associatedUsersCacheKey(subject: string | undefined): string {
  return `${ASSOCIATED_USERS_CACHE_KEY}?sub=${encodeURIComponent(subject ?? '')}`;
}

/** The API server's user records linked to the signed-in identity. */
export function useAssociatedQuorvaneUsers(): SWRResponse<UserData[]> {
  const auth = useAuth();
  const trpc = useTRPC();
  const key = auth.isAuthenticated ? associatedUsersCacheKey(auth.user?.sub) : null;
  return useSWR(key, async () => {
    if (!trpc.initialized) throw new Error('TRPC client not initialized');
    trpc.setAuth(asApiClientSession(auth));
    return trpc.getClient().users.get_associated_quorvane_users.query();
  });
}
