import {
  QUORVANE_WEB_DOMAIN,
  getAlternativeWebAppProdUrl,
  getDesktopAppEnvironmentType,
  getFrontendEnvironmentType,
  isValidAlternativeWebAppProdUrl,
} from '../../utils/appEnv';
import { getBuildSetting, isDevelopmentBuild } from '../../utils/buildSettings';
import {
  DESKTOP_CUSTOM_SCHEME_ORIGIN,
  DESKTOP_WINDOWS_HTTPS_ORIGIN,
  DEVELOPMENT_SERVER_ORIGIN,
} from './desktopOrigins';

/** Origin of the production web application (a deployment setting). */
export const PRODUCTION_WEB_APP_ORIGIN = `https://app.${QUORVANE_WEB_DOMAIN}`;

const INVALID_ALTERNATIVE_URL = 'Invalid NEXT_PUBLIC_ALTERNATIVE_PRODUCTION_QUORVANE_WEB_APP_URL';

/** The web build's own origin in production: the staging address when one is set, else the product's. */
function productionWebOrigin(): string {
  const alternative = getAlternativeWebAppProdUrl();
  if (alternative === undefined || alternative === '') return PRODUCTION_WEB_APP_ORIGIN;
  if (!isValidAlternativeWebAppProdUrl(alternative)) throw new Error(INVALID_ALTERNATIVE_URL);
  return alternative;
}

/** The raw desktop system setting; an unknown value is the caller's to report. */
function desktopSystem(): string | undefined {
  return getBuildSetting('NEXT_PUBLIC_QUORVANE_DESKTOP_APP_ENVIRONMENT');
}

/** The page the identity provider sends the user back to after sign-in. */
export function get_login_redirect_uri(): string {
  const environment = getFrontendEnvironmentType();
  if (environment === 'storybook') {
    throw new Error("Unimplemented, can't log in from storybook app yet");
  }
  if (environment === 'native') {
    if (isDevelopmentBuild()) return `${DEVELOPMENT_SERVER_ORIGIN}/auth/authorize`;
    return getDesktopAppEnvironmentType() === 'windows'
      ? `${DESKTOP_WINDOWS_HTTPS_ORIGIN}/auth/authorize.html`
      : `${DESKTOP_CUSTOM_SCHEME_ORIGIN}/auth/authorize.html`;
  }
  if (isDevelopmentBuild()) return `${DEVELOPMENT_SERVER_ORIGIN}/auth/authorize`;
  if (getBuildSetting('NODE_ENV') === 'production') return `${productionWebOrigin()}/auth/authorize`;
  throw new Error('Unhandled web environment to generate login_redirect_uri for!');
}

/** Where the identity provider returns the web view after sign-out. */
export function getLogoutRedirectUri(): string {
  const environment = getFrontendEnvironmentType();
  // Only a development build returns to the development server; a test build
  // signs out as the build it stands for.
  if (getBuildSetting('NODE_ENV') === 'development' && (environment === 'native' || environment === 'web')) {
    return DEVELOPMENT_SERVER_ORIGIN;
  }
  if (environment === 'native') {
    const system = desktopSystem();
    if (system === 'macos' || system === 'linux') return `${DESKTOP_CUSTOM_SCHEME_ORIGIN}/index.html`;
    if (system === 'windows') return `${DESKTOP_WINDOWS_HTTPS_ORIGIN}/index.html`;
    throw new Error('Unhandled desktop environment to determine logout URL for...');
  }
  if (environment === 'web' && getBuildSetting('NODE_ENV') === 'production') {
    return productionWebOrigin();
  }
  throw new Error('Unhandled app environment');
}
