import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { authMiddleware, authMiddlewareConfiguration } from './authMiddleware';
import { useAuth } from './useAuth';
import { useAdmin } from './userRoles';

/**
 * The route guard: after every render it asks `authMiddleware` whether the user
 * may stay on the current route and, if not, pushes the route it names.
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
    if (result.redirect) void navigate(result.redirectTo);
  });

  return null;
}
