import { randomBytes } from 'node:crypto';
import { calculateJwkThumbprint, exportJWK, generateKeyPair, type JWK } from 'jose';
import Provider, { errors, interactionPolicy, type Configuration, type KoaContextWithOIDC } from 'oidc-provider';
import {
  AUTHORIZE_PATH,
  GLOBAL_ROLES_CLAIM,
  JWKS_PATH,
  TOKEN_PATH,
  USERINFO_PATH,
  identityIssuer,
  type IdentitySettings,
} from './config';
import { API_SCOPES, SIGN_IN_SCOPES } from './scopes';
import { renderMessagePage } from './signInPage';
import { findFixtureUser, type FixtureUser } from './users';

const ACCESS_TOKEN_TTL_SECONDS = 60 * 60;

/** A fresh RS256 signing key; it lives only as long as the process. */
export async function generateSigningKey(): Promise<JWK> {
  const { privateKey } = await generateKeyPair('RS256', { extractable: true });
  const jwk = await exportJWK(privateKey);
  return { ...jwk, kid: await calculateJwkThumbprint(jwk), alg: 'RS256', use: 'sig' };
}

function userClaims(user: FixtureUser): Record<string, unknown> {
  return {
    sub: user.sub,
    name: user.name,
    given_name: user.givenName,
    family_name: user.familyName,
    nickname: user.givenName.toLowerCase(),
    email: user.email,
    email_verified: true,
    ...(user.globalRoles === undefined ? {} : { [GLOBAL_ROLES_CLAIM]: user.globalRoles }),
  };
}

function originOf(address: string): string | undefined {
  try {
    const url = new URL(address);
    // Custom schemes have an opaque origin in URL; rebuild it the way the browser reports it.
    return url.origin !== 'null' ? url.origin : `${url.protocol}//${url.host}`;
  } catch {
    return undefined;
  }
}

/**
 * The application is first-party: whatever it asks for within its own
 * registration is granted without a consent screen, the way the tenant is set
 * up. The grant is widened on each request so that silent sign-in
 * (prompt=none) never stops at consent.
 */
async function loadExistingGrant(ctx: KoaContextWithOIDC) {
  const { oidc } = ctx;
  const client = oidc.client;
  const session = oidc.session;
  if (!client || !session?.accountId) return undefined;
  const grantId = oidc.result?.consent?.grantId ?? session.grantIdFor(client.clientId);
  const grant =
    (grantId ? await oidc.provider.Grant.find(grantId) : undefined) ??
    new oidc.provider.Grant({ clientId: client.clientId, accountId: session.accountId });
  grant.addOIDCScope([...oidc.requestParamOIDCScopes].join(' '));
  for (const [indicator, server] of Object.entries(oidc.resourceServers ?? {})) {
    const allowed = server.scopes;
    const requested = [...oidc.requestParamScopes].filter((scope) => allowed.has(scope));
    grant.addResourceScope(indicator, requested.join(' '));
  }
  await grant.save();
  return grant;
}

/**
 * The standard prompts, less the consent that the library forces on every
 * sign-in of a native client: the application is registered as native only so
 * that its custom-scheme callback is accepted, and it is first-party.
 */
function interactionPrompts() {
  const policy = interactionPolicy.base();
  policy.get('consent')?.checks.remove('native_client_prompt');
  return policy;
}

export async function createIdentityProvider(settings: IdentitySettings, signingKey?: JWK): Promise<Provider> {
  const issuer = settings.issuer ?? identityIssuer(settings.port);
  const accessTokenTtl = settings.accessTokenTtlSeconds ?? ACCESS_TOKEN_TTL_SECONDS;
  const key = signingKey ?? (await generateSigningKey());
  const allowedOrigins = new Set(
    [...settings.redirectUris, ...settings.logoutUrls].map(originOf).filter((o): o is string => !!o),
  );

  const configuration: Configuration = {
    clients: [
      {
        client_id: settings.clientId,
        // "native" admits the desktop shell's custom-scheme callback beside web
        // addresses; exact matching is restored below.
        application_type: 'native',
        token_endpoint_auth_method: 'none',
        grant_types: ['authorization_code'],
        response_types: ['code'],
        redirect_uris: settings.redirectUris,
        id_token_signed_response_alg: 'RS256',
      },
    ],
    jwks: { keys: [key as never] },
    cookies: { keys: [randomBytes(32).toString('base64url')] },
    routes: {
      authorization: AUTHORIZE_PATH,
      token: TOKEN_PATH,
      jwks: JWKS_PATH,
      userinfo: USERINFO_PATH,
    },
    responseTypes: ['code'],
    scopes: [...SIGN_IN_SCOPES],
    claims: {
      openid: ['sub', GLOBAL_ROLES_CLAIM],
      profile: ['name', 'given_name', 'family_name', 'nickname'],
      email: ['email', 'email_verified'],
    },
    // Like the hosted provider, put the scopes' claims (the roles among them) in the ID token itself.
    conformIdTokenClaims: false,
    extraParams: ['audience', 'screen_hint'],
    pkce: { required: () => true },
    async findAccount(_ctx, sub) {
      const user = findFixtureUser(sub);
      if (!user) return undefined;
      return { accountId: user.sub, claims: async () => userClaims(user) as { sub: string } };
    },
    features: {
      devInteractions: { enabled: false },
      rpInitiatedLogout: { enabled: false },
      userinfo: { enabled: true },
      webMessageResponseMode: { enabled: true, ack: 'individual-draft-01' },
      resourceIndicators: {
        enabled: true,
        // The SDK names the API with `audience`; at the token endpoint the code's own resource is used.
        defaultResource: async (ctx, _client, oneOf) => {
          if (oneOf) return oneOf;
          const audience = ctx.oidc.params?.audience;
          return typeof audience === 'string' && audience !== '' ? audience : undefined;
        },
        useGrantedResource: async () => true,
        getResourceServerInfo: async (_ctx, indicator) => {
          if (indicator !== settings.audience) throw new errors.InvalidTarget();
          return {
            scope: API_SCOPES.join(' '),
            audience: settings.audience,
            accessTokenFormat: 'jwt',
            accessTokenTTL: accessTokenTtl,
            jwt: { sign: { alg: 'RS256' } },
          };
        },
      },
    },
    async extraTokenClaims(_ctx, token) {
      // The API server decides administrator rights from the same roles claim as the client.
      if (!('accountId' in token) || typeof token.accountId !== 'string') return undefined;
      const user = findFixtureUser(token.accountId);
      if (!user || user.globalRoles === undefined) return undefined;
      return { [GLOBAL_ROLES_CLAIM]: user.globalRoles };
    },
    async renderError(ctx, out) {
      ctx.type = 'html';
      ctx.body = renderMessagePage('Sign-in error', `${out.error}: ${out.error_description ?? ''}`);
    },
    clientBasedCORS: (_ctx, origin) => allowedOrigins.has(origin),
    loadExistingGrant,
    interactions: {
      policy: interactionPrompts(),
      url: (_ctx, interaction) => `/interaction/${interaction.uid}`,
    },
    ttl: {
      AccessToken: accessTokenTtl,
      AuthorizationCode: 60,
      IdToken: 60 * 60,
      Interaction: 10 * 60,
      Session: 24 * 60 * 60,
      Grant: 24 * 60 * 60,
    },
  };

  const provider = new Provider(issuer, configuration);

  // Callback addresses must match exactly. The native-client rule
  // that ignores the port of loopback addresses would let any local program on
  // another port receive codes.
  const clientPrototype = provider.Client.prototype as unknown as {
    redirectUris: string[];
    redirectUriAllowed(value: string): boolean;
  };
  clientPrototype.redirectUriAllowed = function (value: string) {
    return this.redirectUris.includes(value);
  };

  return provider;
}
