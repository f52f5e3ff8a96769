// Build-time settings. The web build inlines each `process.env.NAME` below as a
// literal (web/buildSettings.ts), so production bundles carry the values and
// dead development-only branches are dropped; under Vitest the same reads see
// the process environment, which tests vary with vi.stubEnv.

export const BUILD_SETTING_NAMES = [
  'NODE_ENV',
  'NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT',
  'NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT',
  'NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME',
  'NEXT_PUBLIC_QUORVANE_SERVER_PORT',
  'NEXT_PUBLIC_AUTH0_AUTH_DOMAIN',
  'NEXT_PUBLIC_AUTH0_CLIENT_ID',
  'NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER',
  'NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL',
  'NEXT_PUBLIC_BIOLOGICAL_AGE_INFERENCE_SERVER_URL',
  'NEXT_PUBLIC_SENTRY_DSN',
  'NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS',
  'QUORVANE_WEB_BUILD_ID',
] as const;

export type BuildSettingName = (typeof BUILD_SETTING_NAMES)[number];

/**
 * The value a build-time setting was compiled with, or undefined when it was
 * not set. Each name is spelled out as `process.env.NAME` so the bundler can
 * replace it; a computed `process.env[name]` would survive into the browser.
 */
export function getBuildSetting(name: BuildSettingName): string | undefined {
  switch (name) {
    case 'NODE_ENV':
      return process.env.NODE_ENV;
    case 'NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT':
      return process.env.NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT;
    case 'NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT':
      return process.env.NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT;
    case 'NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME':
      return process.env.NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME;
    case 'NEXT_PUBLIC_QUORVANE_SERVER_PORT':
      return process.env.NEXT_PUBLIC_QUORVANE_SERVER_PORT;
    case 'NEXT_PUBLIC_AUTH0_AUTH_DOMAIN':
      return process.env.NEXT_PUBLIC_AUTH0_AUTH_DOMAIN;
    case 'NEXT_PUBLIC_AUTH0_CLIENT_ID':
      return process.env.NEXT_PUBLIC_AUTH0_CLIENT_ID;
    case 'NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER':
      return process.env.NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER;
    case 'NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL':
      return process.env.NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL;
    case 'NEXT_PUBLIC_BIOLOGICAL_AGE_INFERENCE_SERVER_URL':
      return process.env.NEXT_PUBLIC_BIOLOGICAL_AGE_INFERENCE_SERVER_URL;
    case 'NEXT_PUBLIC_SENTRY_DSN':
      return process.env.NEXT_PUBLIC_SENTRY_DSN;
    case 'NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS':
      return process.env.NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS;
    case 'QUORVANE_WEB_BUILD_ID':
      return process.env.QUORVANE_WEB_BUILD_ID;
  }
}

/** "development" and "test" builds switch on development behaviour. */
export function isDevelopmentBuild(): boolean {
  const nodeEnv = getBuildSetting('NODE_ENV');
  return nodeEnv === 'development' || nodeEnv === 'test';
}

export function isProductionBuild(): boolean {
  return getBuildSetting('NODE_ENV') === 'production';
}
