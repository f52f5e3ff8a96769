// Settings of the local identity provider. Other stand-ins (the API server)
// and the web client's development settings read these exports, so the
// issuer, audience and key address are decided here once.
import { standInScheme } from '../../tls';
import { portFromEnvironment as readPort, readEnv } from '../../environment';

function readList(name: string, fallback: readonly string[]): string[] {
  const raw = readEnv(name);
  if (raw === undefined) return [...fallback];
  return raw
    .split(',')
    .map((entry) => entry.trim())
    .filter((entry) => entry !== '');
}

/** Host name in the issuer and in every address the provider hands out. */
export const IDENTITY_HOSTNAME = 'localhost';
/** The provider only ever listens on the loopback interface. */
export const IDENTITY_LISTEN_ADDRESS = '127.0.0.1';
export const DEFAULT_IDENTITY_PORT = 4200;

export const JWKS_PATH = '/.well-known/jwks.json';
export const AUTHORIZE_PATH = '/authorize';
export const TOKEN_PATH = '/oauth/token';
export const LOGOUT_PATH = '/v2/logout';
export const USERINFO_PATH = '/userinfo';

/** ID-token and access-token claim holding the user's global roles. */
export const GLOBAL_ROLES_CLAIM = 'quorvane/globalRoles';
export const ADMIN_ROLE = 'Quorvane Admin';

/** Client id of the Quorvane application (32 letters and digits; not a secret). */
export const DEFAULT_CLIENT_ID = 'Qv7dK2mRx9TfL4pWs8NbYc3HjA6eZu1G';

/** API audience: "https://" and the API server's host name, no port or path. */
export const DEFAULT_API_AUDIENCE = 'https://localhost';

/**
 * Local origins of the desktop shell: its custom scheme on macOS and Linux,
 * its reserved HTTPS host on Windows. The web client builds the same
 * addresses (packages/app/src/features/auth/loginRedirect.ts).
 */
export const DESKTOP_CUSTOM_SCHEME_ORIGIN = 'quorvane://localhost';
export const DESKTOP_WINDOWS_HTTPS_ORIGIN = 'https://quorvane.localhost';
/** The web client's development server. */
export const DEV_SERVER_ORIGIN = 'http://localhost:3000';

export const DEFAULT_REDIRECT_URIS: readonly string[] = [
  `${DEV_SERVER_ORIGIN}/auth/authorize`,
  `${DESKTOP_CUSTOM_SCHEME_ORIGIN}/auth/authorize.html`,
  `${DESKTOP_WINDOWS_HTTPS_ORIGIN}/auth/authorize.html`,
];

export const DEFAULT_LOGOUT_URLS: readonly string[] = [
  DEV_SERVER_ORIGIN,
  `${DESKTOP_CUSTOM_SCHEME_ORIGIN}/index.html`,
  `${DESKTOP_WINDOWS_HTTPS_ORIGIN}/index.html`,
];

export function identityIssuer(port: number, hostname = IDENTITY_HOSTNAME): string {
  // The identity SDK checks `iss` against its domain followed by "/".
  return `${standInScheme()}://${hostname}:${port}/`;
}

export interface IdentitySettings {
  port: number;
  /** Issuer, ending in "/"; derived from the port when not given. */
  issuer?: string;
  clientId: string;
  audience: string;
  /** Exact callback addresses the client may be sent back to. */
  redirectUris: string[];
  /** Exact sign-out return addresses. */
  logoutUrls: string[];
  /** Lifetime of access tokens; an hour unless a test shortens it to see sessions renewed. */
  accessTokenTtlSeconds?: number;
}

/**
 * Settings from the environment with loopback defaults:
 * QUORVANE_IDENTITY_PORT, QUORVANE_IDENTITY_CLIENT_ID, QUORVANE_API_AUDIENCE,
 * QUORVANE_IDENTITY_REDIRECT_URIS and QUORVANE_IDENTITY_LOGOUT_URLS (comma-separated),
 * QUORVANE_IDENTITY_ACCESS_TOKEN_TTL_SECONDS.
 */
export function identitySettingsFromEnv(): IdentitySettings {
  return {
    port: readPort('QUORVANE_IDENTITY_PORT', DEFAULT_IDENTITY_PORT),
    clientId: readEnv('QUORVANE_IDENTITY_CLIENT_ID') ?? DEFAULT_CLIENT_ID,
    audience: readEnv('QUORVANE_API_AUDIENCE') ?? DEFAULT_API_AUDIENCE,
    redirectUris: readList('QUORVANE_IDENTITY_REDIRECT_URIS', DEFAULT_REDIRECT_URIS),
    logoutUrls: readList('QUORVANE_IDENTITY_LOGOUT_URLS', DEFAULT_LOGOUT_URLS),
    accessTokenTtlSeconds: readTtl('QUORVANE_IDENTITY_ACCESS_TOKEN_TTL_SECONDS'),
  };
}

function readTtl(name: string): number | undefined {
  const raw = readEnv(name);
  if (raw === undefined) return undefined;
  const seconds = Number(raw);
  if (!/^\d+$/.test(raw) || seconds < 1) throw new Error(`${name} must be a whole number of seconds, not "${raw}"`);
  return seconds;
}

/** Issuer and key address of the provider the environment describes, for token verifiers. */
export function identityEndpointsFromEnv(): { issuer: string; jwksUri: string; audience: string } {
  const settings = identitySettingsFromEnv();
  const issuer = identityIssuer(settings.port);
  // Fetched by services, not browsers: the address it listens on, whatever "localhost" resolves to.
  const jwksUri = `${standInScheme()}://${IDENTITY_LISTEN_ADDRESS}:${settings.port}${JWKS_PATH}`;
  return { issuer, jwksUri, audience: settings.audience };
}
