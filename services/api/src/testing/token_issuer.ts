import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { exportJWK, generateKeyPair, SignJWT, type JWK } from 'jose';
import { GLOBAL_ROLES_CLAIM } from '../auth/token_verifier';

// A stand-in for the identity provider's signing side in tests: it publishes
// a key set over HTTP, so tokens reach the API server through the very same
// verification path that real sign-ins take.

export const TEST_AUDIENCE = 'https://localhost';

export interface MintOptions {
  sub: string;
  scope?: string;
  roles?: string | string[];
  audience?: string;
  issuer?: string;
  /** Seconds from now; negative gives an expired token. */
  expiresIn?: number;
  /** Sign with a key the key set does not publish. */
  foreignKey?: boolean;
}

export interface TestTokenIssuer {
  issuer: string;
  jwksUrl: string;
  audience: string;
  mint(options: MintOptions): Promise<string>;
  close(): Promise<void>;
}

export async function startTestTokenIssuer(): Promise<TestTokenIssuer> {
  const { publicKey, privateKey } = await generateKeyPair('RS256');
  const foreign = await generateKeyPair('RS256');
  const jwk: JWK = { ...(await exportJWK(publicKey)), kid: 'test-key', alg: 'RS256', use: 'sig' };
  const server = http.createServer((req, res) => {
    if (req.url === '/.well-known/jwks.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify({ keys: [jwk] }));
      return;
    }
    res.statusCode = 404;
    res.end();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  const issuer = `http://localhost:${port}/`;

  return {
    issuer,
    jwksUrl: `http://127.0.0.1:${port}/.well-known/jwks.json`,
    audience: TEST_AUDIENCE,
    mint: async ({ sub, scope = 'openid profile email', roles, audience, expiresIn = 600, foreignKey, ...rest }) => {
      const claims: Record<string, unknown> = { scope };
      if (roles !== undefined) claims[GLOBAL_ROLES_CLAIM] = roles;
      const nowSeconds = Math.floor(Date.now() / 1000);
      return new SignJWT(claims)
        .setProtectedHeader({ alg: 'RS256', kid: 'test-key' })
        .setSubject(sub)
        .setIssuer(rest.issuer ?? issuer)
        .setAudience(audience ?? TEST_AUDIENCE)
        .setIssuedAt(nowSeconds - 5)
        .setExpirationTime(nowSeconds + expiresIn)
        .sign(foreignKey ? foreign.privateKey : privateKey);
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
