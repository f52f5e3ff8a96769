import { useAssociatedQuorvaneUsers } from '../auth/useAssociatedQuorvaneUsers';

/** The user's own id, known only when exactly one user record is linked to the sign-in. */
export function useOwnUserId(): string | undefined {
  const { data } = useAssociatedQuorvaneUsers();
  return Array.isArray(data) && data.length === 1 ? data[0].uid : undefined;
}
