import { SignJWT, createLocalJWKSet, exportJWK, generateKeyPair, type JWTPayload } from 'jose';
import type { TokenVerifierSettings } from './tokens';

export const TEST_ISSUER = 'http://localhost:4200/';
export const TEST_AUDIENCE = 'https://localhost';

/**
 * Tests' own signing key, published to the stand-in the way the identity
 * provider publishes its keys; `mint` signs access tokens like the provider's.
 */
export async function createTestTokenIssuer(issuer = TEST_ISSUER, audience = TEST_AUDIENCE) {
  const { privateKey, publicKey } = await generateKeyPair('RS256', { extractable: true });
  const publicJwk = { ...(await exportJWK(publicKey)), kid: 'test-key', alg: 'RS256', use: 'sig' };
  const verifier: TokenVerifierSettings = { issuer, audience, jwks: createLocalJWKSet({ keys: [publicJwk] }) };

  async function mint(
    claims: JWTPayload & { scope?: string } = {},
    options: { key?: CryptoKey; issuer?: string; audience?: string; expiresIn?: string | number } = {},
  ): Promise<string> {
    return new SignJWT({ sub: 'auth0|fixture-clinician', ...claims })
      .setProtectedHeader({ alg: 'RS256', kid: 'test-key', typ: 'at+jwt' })
      .setIssuer(options.issuer ?? issuer)
      .setAudience(options.audience ?? audience)
      .setIssuedAt()
      .setExpirationTime(options.expiresIn ?? '5m')
      .sign(options.key ?? privateKey);
  }

  return { verifier, mint };
}
