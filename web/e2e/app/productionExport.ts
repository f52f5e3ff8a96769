import { DEFAULT_CLIENT_ID } from '@quorvane/identity-service';
import { join } from 'node:path';
import { build } from 'vite';
import { PRODUCTION_HOSTS } from './fixtures.ts';

const webDir = join(import.meta.dirname, '../..');

/**
 * Builds the production export with the production host names the browser
 * tests answer from the loopback stand-ins; `extra` adds or overrides build
 * settings (the desktop build's environment, for one), and one given as
 * undefined is left unset, for web/.env.production to give or to read as
 * absent. The settings are read from the environment by the build, so they
 * are set around it and restored afterwards.
 */
export async function buildProductionExport(outDir: string, extra: Record<string, string | undefined> = {}): Promise<void> {
  const settings: Record<string, string | undefined> = {
    NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'web',
    NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME: new URL(PRODUCTION_HOSTS.api).hostname,
    NEXT_PUBLIC_QUORVANE_SERVER_PORT: '443',
    NEXT_PUBLIC_AUTH0_AUTH_DOMAIN: new URL(PRODUCTION_HOSTS.identity).hostname,
    NEXT_PUBLIC_AUTH0_CLIENT_ID: DEFAULT_CLIENT_ID,
    NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER: 'https://releases.quorvane.com',
    // Reporting is off unless a run asks for it (budgets measured with the SDK at work).
    NEXT_PUBLIC_SENTRY_DSN: process.env.QUORVANE_TEST_EXPORT_SENTRY_DSN ?? '',
    ...extra,
  };
  const saved = { ...process.env };
  for (const [name, value] of Object.entries(settings)) {
    if (value === undefined) delete process.env[name];
    else process.env[name] = value;
  }
  try {
    await build({ configFile: join(webDir, 'vite.config.ts'), mode: 'production', logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  } finally {
    for (const name of Object.keys(settings)) {
      if (saved[name] === undefined) delete process.env[name];
      else process.env[name] = saved[name];
    }
    process.env.NODE_ENV = saved.NODE_ENV;
  }
}
