import useSWR, { type SWRResponse } from 'swr';
import { ADMIN_ROLE, GLOBAL_ROLES_CLAIM } from './authConfig';
import { useAuth, type QuorvaneAuth } from './useAuth';

export const USER_ROLES_CACHE_KEY = '/api/auth/user-roles';

/**
 * The roles are cached per signed-in subject: a list read while the session
 * was still loading (always empty) must never stand in for the real one.
 */
export function userRolesCacheKey(subject: string | undefined): string {
  return `${USER_ROLES_CACHE_KEY}?sub=${encodeURIComponent(subject ?? '')}`;
}

type RolesSession = Pick<QuorvaneAuth, 'isLoading' | 'isAuthenticated' | 'getIdTokenClaims'>;

/** The user's global roles from the ID token; no roles whenever they cannot be read. */
export async function getUserRoles(auth: RolesSession): Promise<string[]> {
  if (auth.isLoading || !auth.isAuthenticated) return [];
  try {
    const claims = await auth.getIdTokenClaims();
    if (!claims) return [];
    const roles: unknown = claims[GLOBAL_ROLES_CLAIM];
    if (typeof roles === 'string') return [roles];
    if (Array.isArray(roles)) return roles as string[];
    return [];
  } catch (error) {
    console.error('Failed to read the user roles from the ID token claims', error);
    return [];
  }
}

/** The role list under the roles cache key; nothing is fetched while the session loads. */
export function useUserRoles(): SWRResponse<string[]> {
  const auth = useAuth();
  const key = auth.isLoading ? null : userRolesCacheKey(auth.isAuthenticated ? auth.user?.sub : undefined);
  return useSWR(key, () => getUserRoles(auth));
}

export type AdminResult = { loading: true } | { loading: false; isAdmin: boolean };

export function useAdmin(): AdminResult {
  const { data, isLoading } = useUserRoles();
  if (isLoading || !Array.isArray(data)) return { loading: true };
  return { loading: false, isAdmin: data.includes(ADMIN_ROLE) };
}
