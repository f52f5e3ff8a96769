import { createRemoteJWKSet, decodeJwt, errors, jwtVerify, type JWTPayload } from 'jose';
import type { TokenVerificationSettings } from '../config';

export const GLOBAL_ROLES_CLAIM = 'quorvane/globalRoles';
export const ADMIN_ROLE = 'Quorvane Admin';

/** What the server trusts about a caller, all of it from a verified token. */
export interface VerifiedCaller {
  sub: string;
  scopes: ReadonlySet<string>;
  isAdmin: boolean;
}

export class TokenRejected extends Error {}

function rolesOf(payload: JWTPayload): string[] {
  const claim = payload[GLOBAL_ROLES_CLAIM];
  if (typeof claim === 'string') return [claim];
  if (Array.isArray(claim)) return claim.filter((role): role is string => typeof role === 'string');
  return [];
}

function scopesOf(payload: JWTPayload): string[] {
  return typeof payload.scope === 'string' ? payload.scope.split(' ').filter(Boolean) : [];
}

/** The scopes a bearer token claims, without trusting it; for the request log only. */
export function peekTokenScopes(token: string): string[] | null {
  try {
    return scopesOf(decodeJwt(token));
  } catch {
    return null;
  }
}

export type TokenVerifier = (token: string) => Promise<VerifiedCaller>;

/**
 * Checks signature (against the identity provider's published keys), issuer,
 * audience and expiry. Keys are fetched on first use and refreshed by jose
 * when a token names an unknown key id.
 */
export function createTokenVerifier(settings: TokenVerificationSettings): TokenVerifier {
  const keys = createRemoteJWKSet(new URL(settings.jwksUrl));
  return async (token) => {
    let payload: JWTPayload;
    try {
      ({ payload } = await jwtVerify(token, keys, {
        issuer: settings.issuer,
        audience: settings.audience,
        requiredClaims: ['sub', 'exp'],
      }));
    } catch (error) {
      throw new TokenRejected(describeRejection(error));
    }
    return {
      sub: payload.sub as string,
      scopes: new Set(scopesOf(payload)),
      isAdmin: rolesOf(payload).includes(ADMIN_ROLE),
    };
  };
}

function describeRejection(error: unknown): string {
  if (error instanceof errors.JWTExpired) return 'Access token has expired';
  if (error instanceof errors.JWTClaimValidationFailed) {
    if (error.claim === 'aud') return 'Access token was not issued for this API';
    if (error.claim === 'iss') return 'Access token was not issued by the trusted identity provider';
    return `Access token claim "${error.claim}" is invalid`;
  }
  if (error instanceof errors.JWSSignatureVerificationFailed || error instanceof errors.JWKSNoMatchingKey) {
    return 'Access token signature is not valid';
  }
  if (error instanceof errors.JWKSTimeout || !(error instanceof errors.JOSEError)) {
    // The key set could not be fetched: the token itself may be fine.
    console.error('[api] token verification failed:', error);
    return 'Access token could not be verified';
  }
  return 'Access token is malformed';
}
