import type { QuorvaneAuthorizationParams, TRPCAuthSession } from '../src';

export interface RecordingSession extends TRPCAuthSession {
  /** Every token request, in order, with its parameters. */
  requests: QuorvaneAuthorizationParams[];
}

/**
 * An identity session that hands out tokens from the given minter and records
 * what was asked for; the way it answers (silently or not) is up to the test.
 */
export function recordingSession(
  mint: (scope: string) => Promise<string>,
  { silent = true, popup = true }: { silent?: boolean; popup?: boolean } = {},
): RecordingSession {
  const requests: QuorvaneAuthorizationParams[] = [];
  return {
    isAuthenticated: true,
    requests,
    getAccessTokenSilently: async ({ authorizationParams }) => {
      requests.push(authorizationParams);
      if (!silent) throw new Error('Login required');
      return mint(authorizationParams.scope);
    },
    getAccessTokenWithPopup: async ({ authorizationParams }) => {
      if (!popup) throw new Error('Popup closed');
      return mint(authorizationParams.scope);
    },
  };
}
