import { getQuorvaneApiAudience } from './build_settings';
import { SIGN_IN_SCOPES, type AuthScope } from './scopes';

export interface QuorvaneAuthorizationParams {
  scope: string;
  audience: string;
}

/**
 * The part of the identity session (`useAuth()`) that the API client uses:
 * its silent and its pop-up token requests.
 */
export interface TRPCAuthSession {
  isAuthenticated?: boolean;
  getAccessTokenSilently(options: {
    authorizationParams: QuorvaneAuthorizationParams;
  }): Promise<string>;
  getAccessTokenWithPopup(options: {
    authorizationParams: QuorvaneAuthorizationParams;
  }): Promise<string | undefined>;
}

export interface AcquireAccessTokenOptions {
  auth: TRPCAuthSession;
  required_scopes?: readonly AuthScope[];
  development?: boolean;
  /** Defaults to the audience compiled into the client. */
  audience?: string;
}

/**
 * Same scopes in the same order always give the same scope text, so the
 * identity session can answer repeated requests from its own cache.
 */
export function getAuthorizationParams(
  required_scopes: readonly AuthScope[],
  audience: string,
  development = false,
): QuorvaneAuthorizationParams {
  if (development) {
    console.log('[TRPC_Provider] getAuthorizationParams called with required scopes: ', required_scopes);
  }
  const scopes = new Set<string>([...SIGN_IN_SCOPES, ...required_scopes]);
  const params = { scope: [...scopes].join(' '), audience };
  if (development) console.log('[TRPC_Provider] getAuthorizationParams created: ', params);
  return params;
}

export async function acquireAccessToken({
  auth,
  required_scopes = [],
  development = false,
  audience,
}: AcquireAccessTokenOptions): Promise<string> {
  if (development) {
    console.log('[TRPC_Provider] acquireAccessToken called with required scopes: ', required_scopes);
  }
  let authorizationParams: QuorvaneAuthorizationParams;
  try {
    authorizationParams = getAuthorizationParams(
      required_scopes,
      audience ?? getQuorvaneApiAudience(),
      development,
    );
  } catch (cause) {
    throw new Error('Failed to build authorization params to request access token', { cause });
  }

  try {
    return await auth.getAccessTokenSilently({ authorizationParams });
  } catch (cause) {
    if (development) console.warn('Failed to acquire access token silently', cause);
  }

  let token: string | undefined;
  try {
    token = await tokenThroughPopup(auth, authorizationParams);
  } catch (cause) {
    console.error('Failed to acquire access token with pop-up', cause);
    throw new Error('Failed to acquire access token', { cause });
  }
  if (!token) {
    console.error('Failed to acquire access token with pop-up', 'empty token');
    throw new Error('Failed to acquire access token');
  }
  return token;
}

// The sign-in pop-up open now. A page has one pop-up window (the SDK opens
// it under a fixed name): a second request would load the sign-in page afresh
// in it, under the hands of the user signing in, and the first request's
// answer would then be refused. The upload loops ask for tokens every two
// seconds, so while the user signs in further requests wait.
let popupInFlight: Promise<string | undefined> | undefined;

/**
 * A token through the sign-in pop-up, opening it only when none is open.
 * A request that finds it open waits for it to end and then asks silently
 * again (the user has signed in by then, and the provider answers without a
 * window); only if that fails does it open the pop-up itself.
 */
async function tokenThroughPopup(
  auth: TRPCAuthSession,
  authorizationParams: QuorvaneAuthorizationParams,
): Promise<string | undefined> {
  while (popupInFlight !== undefined) {
    await popupInFlight.catch(() => undefined);
    try {
      return await auth.getAccessTokenSilently({ authorizationParams });
    } catch {
      // Still signed out (the pop-up was closed or timed out): open it again below.
    }
  }
  const popup = auth.getAccessTokenWithPopup({ authorizationParams });
  popupInFlight = popup;
  try {
    return await popup;
  } finally {
    if (popupInFlight === popup) popupInFlight = undefined;
  }
}
