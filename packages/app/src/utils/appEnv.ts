import { getBuildSetting } from './buildSettings';

export type FrontendEnvironmentType = 'web' | 'native' | 'storybook';
export type DesktopAppEnvironmentType = 'macos' | 'windows' | 'linux';

const FRONTEND_ENVIRONMENT_TYPES: readonly FrontendEnvironmentType[] = ['web', 'native', 'storybook'];
const DESKTOP_APP_ENVIRONMENT_TYPES: readonly DesktopAppEnvironmentType[] = ['macos', 'windows', 'linux'];

/** Which build this is: the desktop application ("native"), the web application, or the component catalogue. */
export function getFrontendEnvironmentType(): FrontendEnvironmentType {
  const value = getBuildSetting('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT');
  if (value === undefined || value === '') {
    throw new Error('Missing NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT environment variable.');
  }
  if (!(FRONTEND_ENVIRONMENT_TYPES as readonly string[]).includes(value)) {
    throw new Error('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT must be "web", "native" or "storybook"');
  }
  return value as FrontendEnvironmentType;
}

export function isNativeAppEnv(): boolean {
  return getFrontendEnvironmentType() === 'native';
}

export function getDesktopAppEnvironmentType(): DesktopAppEnvironmentType {
  if (!isNativeAppEnv()) {
    throw new Error('Cannot get desktop app type in non-native app environment!');
  }
  const value = getBuildSetting('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT');
  if (value === undefined || !(DESKTOP_APP_ENVIRONMENT_TYPES as readonly string[]).includes(value)) {
    throw new Error('Invalid desktop app type (or NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT may not be set?)');
  }
  return value as DesktopAppEnvironmentType;
}

// The maker's web application runs on subdomains of this domain only.
export const QUORVANE_WEB_DOMAIN = 'quorvane.com';

/** The staging web application's address; only production web builds may have one. */
export function getAlternativeWebAppProdUrl(): string | undefined {
  if (getBuildSetting('NODE_ENV') !== 'production') {
    throw new Error('This should only be called in production!');
  }
  return getBuildSetting('NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL');
}

const escapedDomain = QUORVANE_WEB_DOMAIN.replace(/\./g, '\\.');
const ALTERNATIVE_WEB_APP_URL = new RegExp(`^(https://[A-Za-z0-9_-]+\\.)+${escapedDomain}$`);

export function isValidAlternativeWebAppProdUrl(url: string): boolean {
  return ALTERNATIVE_WEB_APP_URL.test(url);
}

export function isStagingWebEnvironment(): boolean {
  if (getBuildSetting('NODE_ENV') !== 'production') return false;
  if (getFrontendEnvironmentType() !== 'web') return false;
  const url = getAlternativeWebAppProdUrl();
  return url !== undefined && isValidAlternativeWebAppProdUrl(url);
}
