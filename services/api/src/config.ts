import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { standInScheme } from '../../tls';
import { portFromEnvironment as readPort, readEnv } from '../../environment';

// Settings of the local API server, from the environment with loopback
// defaults that match the local identity provider's.

export const DEFAULT_API_PORT = 4100;
export const API_LISTEN_ADDRESS = '127.0.0.1';
const DEFAULT_IDENTITY_PORT = 4200;

export interface TokenVerificationSettings {
  /** Where the identity provider publishes its signing keys. */
  jwksUrl: string;
  issuer: string;
  audience: string;
}

export interface ApiSettings {
  host: string;
  port: number;
  /** SQLite file, or ":memory:". */
  databasePath: string;
  auth: TokenVerificationSettings;
  /** Enables the control surface for tests; never on unless asked for. */
  testMode: boolean;
  /** Origins of the web client that may call from a browser. */
  allowedOrigins: string[];
  /** Seeds the identity provider's fixture users into an empty database. */
  seedDevelopmentFixtures: boolean;
}

const repositoryRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The local data folder shared by the stand-ins (ignored by git). */
export function localDataFolder(): string {
  return readEnv('QUORVANE_DATA_DIR') ?? path.join(repositoryRoot, '.local', 'data');
}

export const DEFAULT_ALLOWED_ORIGINS = [
  'http://localhost:3000',
  'quorvane://localhost',
  'https://quorvane.localhost',
];

/**
 * QUORVANE_API_PORT, QUORVANE_API_DATABASE, QUORVANE_DATA_DIR, QUORVANE_API_JWKS_URL,
 * QUORVANE_API_TOKEN_ISSUER, QUORVANE_API_AUDIENCE, QUORVANE_IDENTITY_PORT,
 * QUORVANE_API_ALLOWED_ORIGINS (comma-separated), QUORVANE_API_TEST_MODE ("1").
 */
export function apiSettingsFromEnv(): ApiSettings {
  const identityPort = readPort('QUORVANE_IDENTITY_PORT', DEFAULT_IDENTITY_PORT);
  const issuer = readEnv('QUORVANE_API_TOKEN_ISSUER') ?? `${standInScheme()}://localhost:${identityPort}/`;
  const testMode = readEnv('QUORVANE_API_TEST_MODE') === '1';
  return {
    host: API_LISTEN_ADDRESS,
    port: readPort('QUORVANE_API_PORT', DEFAULT_API_PORT),
    databasePath:
      readEnv('QUORVANE_API_DATABASE') ?? path.join(localDataFolder(), 'api', 'quorvane-api.sqlite'),
    auth: {
      jwksUrl:
        readEnv('QUORVANE_API_JWKS_URL') ?? `${standInScheme()}://127.0.0.1:${identityPort}/.well-known/jwks.json`,
      issuer,
      audience: readEnv('QUORVANE_API_AUDIENCE') ?? 'https://localhost',
    },
    testMode,
    allowedOrigins:
      readEnv('QUORVANE_API_ALLOWED_ORIGINS')
        ?.split(',')
        .map((origin) => origin.trim())
        .filter(Boolean) ?? DEFAULT_ALLOWED_ORIGINS,
    seedDevelopmentFixtures: !testMode,
  };
}
