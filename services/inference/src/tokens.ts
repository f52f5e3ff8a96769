import { createRemoteJWKSet, errors, jwtVerify, type JWTVerifyGetKey } from 'jose';

export interface TokenVerifierSettings {
  issuer: string;
  audience: string;
  /** The identity provider's published keys, or a key lookup of the test's own. */
  jwks: URL | JWTVerifyGetKey;
}

export type TokenCheck =
  | { ok: true; subject: string }
  | { ok: false; status: 401 | 403; error: 'invalid_token' | 'insufficient_scope'; description: string };

export function createTokenVerifier(settings: TokenVerifierSettings) {
  const keys = settings.jwks instanceof URL ? createRemoteJWKSet(settings.jwks) : settings.jwks;

  /** Checks the bearer token of a request: signature, issuer, audience, expiry and the one scope the endpoint needs. */
  return async function verify(authorization: string | undefined, requiredScope: string): Promise<TokenCheck> {
    const match = /^Bearer ([A-Za-z0-9._~+/-]+=*)$/.exec(authorization ?? '');
    if (!match) return { ok: false, status: 401, error: 'invalid_token', description: 'Missing bearer token' };
    try {
      const { payload } = await jwtVerify(match[1], keys, {
        issuer: settings.issuer,
        audience: settings.audience,
        algorithms: ['RS256'],
      });
      const scopes = typeof payload.scope === 'string' ? payload.scope.split(' ') : [];
      if (!scopes.includes(requiredScope)) {
        return { ok: false, status: 403, error: 'insufficient_scope', description: `Requires the scope ${requiredScope}` };
      }
      return { ok: true, subject: payload.sub ?? '' };
    } catch (error) {
      // The reason, never the token itself, goes into the answer.
      const description = error instanceof errors.JOSEError ? error.code : 'Token verification failed';
      return { ok: false, status: 401, error: 'invalid_token', description };
    }
  };
}
