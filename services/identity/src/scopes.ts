// Permissions of the Quorvane API as the identity tenant defines them: the
// API client's own list, so the two can never drift apart. The sign-in
// scopes (openid, profile, email) are the provider's own; the rest belong to
// the API audience and end up in its access tokens.
import { authScopes, SIGN_IN_SCOPES } from '@quorvane/trpc-client';

export { SIGN_IN_SCOPES };

export const API_SCOPES = authScopes.filter(
  (scope) => !(SIGN_IN_SCOPES as readonly string[]).includes(scope),
);
