import type { Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import type { ScopedMutator } from 'swr';
import { getLogoutRedirectUri } from './loginRedirect';
import type { QuorvaneAuth } from './useAuth';

/**
 * Signs out: forgets what this web view stored and cached for the user, then
 * lets the identity provider end its session and return to the landing page.
 * The API client is left alone: the page that loads afterwards makes a new one.
 */
export async function handleLogout(
  logout: QuorvaneAuth['logout'],
  _trpc: Quorvane_tRPC_Context,
  mutate: ScopedMutator,
): Promise<void> {
  try {
    window.localStorage.clear();
  } catch (error) {
    console.error('Error clearing localStorage on logout', error);
  }
  try {
    await mutate(() => true, undefined, { revalidate: false });
  } catch (error) {
    console.error('Error clearing the data cache on logout', error);
  }
  try {
    await logout({ logoutParams: { returnTo: getLogoutRedirectUri() } });
  } catch (error) {
    console.error('Error logging out from Auth0', error);
    throw error;
  }
}
