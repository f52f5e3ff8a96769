import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { pageHoldsUnsentWork } from '../../utils/unsentWork';
import { authMiddleware, authMiddlewareConfiguration } from './authMiddleware';
import { useAuth } from './useAuth';
import { useAdmin } from './userRoles';

/**
 * The route guard: after every render it asks `authMiddleware` whether the user
 * may stay on the current route and, if not, pushes the route it names.
 *
 * One exception: a sign-in that ends while the page holds unsent scans or tags
 * (the provider's session ran out, so the SDK could not renew a token silently
 * and signed the page out). The sign-in page would reload the page and lose
 * them. The user stays where they are; the API client's next token request
 * asks them to sign in again in the provider's pop-up window, after which the
 * queue goes on to the server.
 */
export function AuthRedirectsManager() {
  const auth = useAuth();
  const admin = useAdmin();
  const location = useLocation();
  const navigate = useNavigate();

  // Until the roles have loaded nobody counts as an administrator.
  const isAdmin = auth.isAuthenticated && !admin.loading && admin.isAdmin;
  const currentRoute = `${location.pathname}${location.search}`;

  useEffect(() => {
    const result = authMiddleware({
      config: authMiddlewareConfiguration,
      currentRoute,
      isAuthenticated: auth.isAuthenticated,
      isAdmin,
    });
    if (!result.redirect) return;
    const toSignIn = !auth.isAuthenticated && result.redirectTo === authMiddlewareConfiguration.redirectOnAuthOnlyRoutes;
    if (toSignIn && pageHoldsUnsentWork()) return;
    void navigate(result.redirectTo);
  });

  return null;
}
