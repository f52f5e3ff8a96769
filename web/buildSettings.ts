import { randomBytes } from 'node:crypto';
import { loadEnv } from 'vite';
import { BUILD_SETTING_NAMES } from '../packages/app/src/utils/buildSettings.ts';

/**
 * The `define` table that inlines every build-time setting as a literal.
 * Values come from the process environment first, then from web/.env,
 * web/.env.<mode> and their ".local" variants. An unset setting is inlined as
 * `undefined`, so it reads as absent in the page.
 */
export function buildSettingsDefine(mode: string, webDir: string): Record<string, string> {
  const nodeEnv = mode === 'production' ? 'production' : mode === 'test' ? 'test' : 'development';
  const env = { ...loadEnv(mode, webDir, ''), ...process.env };
  // One id per export, in the 21-character form error reporting uses as the release.
  const buildId = env.QUORVANE_WEB_BUILD_ID || randomBytes(16).toString('base64url').slice(0, 21);
  const values: Record<string, string | undefined> = {
    ...Object.fromEntries(BUILD_SETTING_NAMES.map((name) => [name, env[name]])),
    NODE_ENV: nodeEnv,
    QUORVANE_WEB_BUILD_ID: buildId,
  };
  return Object.fromEntries(
    Object.entries(values).map(([name, value]) => [
      `process.env.${name}`,
      value === undefined ? 'undefined' : JSON.stringify(value),
    ]),
  );
}
