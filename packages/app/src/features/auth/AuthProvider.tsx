import { Auth0Provider } from '@auth0/auth0-react';
import { useState, type ReactNode } from 'react';
import { getIdentitySettings, getLoginAuthorizationParams } from './authConfig';
import { AuthRedirectsManager } from './AuthRedirectsManager';

export interface AuthProviderProps {
  children?: ReactNode;
}

/**
 * The identity session of every page, with the route guard beside the page.
 * It must sit inside the router: the guard reads and changes the route.
 */
export function AuthProvider({ children }: AuthProviderProps) {
  const { domain, clientId } = getIdentitySettings();
  // Built once: the scope text is logged each time it is made.
  const [authorizationParams] = useState(getLoginAuthorizationParams);
  return (
    <Auth0Provider domain={domain} clientId={clientId} authorizationParams={authorizationParams}>
      {children}
      <AuthRedirectsManager />
    </Auth0Provider>
  );
}
