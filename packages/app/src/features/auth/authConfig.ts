import { getAllScopes, getQuorvaneApiAudience } from '@quorvane/trpc-client';
import { getBuildSetting } from '../../utils/buildSettings';
import { get_login_redirect_uri } from './loginRedirect';

/** ID-token claim that carries the user's global roles (a text or a list of texts). */
export const GLOBAL_ROLES_CLAIM = 'quorvane/globalRoles';
export const ADMIN_ROLE = 'Quorvane Admin';

export interface IdentitySettings {
  domain: string;
  clientId: string;
}

/** The identity provider's host and this application's client id; both are required. */
export function getIdentitySettings(): IdentitySettings {
  const domain = getBuildSetting('NEXT_PUBLIC_AUTH0_AUTH_DOMAIN');
  if (domain === undefined || domain === '') throw new Error('Missing NEXT_PUBLIC_AUTH0_AUTH_DOMAIN');
  const clientId = getBuildSetting('NEXT_PUBLIC_AUTH0_CLIENT_ID');
  if (clientId === undefined || clientId === '') throw new Error('Missing NEXT_PUBLIC_AUTH0_CLIENT_ID');
  return { domain, clientId };
}

export interface LoginAuthorizationParams {
  redirect_uri: string;
  scope: string;
  audience: string;
}

/** Sign-in asks for every scope at once; later token requests narrow it per call. */
export function getLoginAuthorizationParams(): LoginAuthorizationParams {
  return {
    redirect_uri: get_login_redirect_uri(),
    scope: getAllScopes(),
    audience: getQuorvaneApiAudience(),
  };
}
