// Which routes a user may stay on. Pure: the decision depends only on its input,
// so the whole table can be checked without a browser.

export interface RouteEntry {
  path: string;
  /** "exact" matches the path itself; "prefix" every path that begins with it. */
  match: 'exact' | 'prefix';
}

export interface AuthMiddlewareConfiguration {
  publicRoutes: RouteEntry[];
  authOnlyRoutes: RouteEntry[];
  unauthedOnlyRoutes: RouteEntry[];
  adminOnlyRoutes: RouteEntry[];
  redirectOnAuthOnlyRoutes: string;
  redirectOnUnauthedOnlyRoutes: string;
  redirectOnAdminOnlyRoutes: string;
}

export interface AuthMiddlewareInput {
  config: AuthMiddlewareConfiguration;
  /** The route as the router reports it, query string included. */
  currentRoute: string;
  isAuthenticated: boolean;
  isAdmin?: boolean;
}

export type AuthMiddlewareResult =
  | { redirect: false; remain: true }
  | { redirect: true; remain: false; redirectTo: string };

const exact = (path: string): RouteEntry => ({ path, match: 'exact' });
const prefix = (path: string): RouteEntry => ({ path, match: 'prefix' });

export const authMiddlewareConfiguration: AuthMiddlewareConfiguration = {
  // The landing page: "/" once its trailing slash is dropped, and its file name,
  // where the desktop build's sign-out returns.
  publicRoutes: [exact(''), exact('/index.html')],
  authOnlyRoutes: [
    exact('/auth/logout'),
    exact('/auth/on-login-success'),
    exact('/dashboard'),
    prefix('/usb_scan'),
    prefix('/health_dashboard'),
    prefix('/account'),
    prefix('/patient'),
    prefix('/patients'),
    prefix('/clinic_settings'),
    prefix('/add_patient'),
    prefix('/view_raw_scan'),
    prefix('/start_scan_session'),
    prefix('/scan_session'),
    prefix('/past_scan_sessions'),
    prefix('/load_scan_session'),
    prefix('/zones_editor'),
  ],
  unauthedOnlyRoutes: [exact('/auth/login'), prefix('/auth/authorize')],
  adminOnlyRoutes: [prefix('/admin')],
  redirectOnAuthOnlyRoutes: '/auth/login',
  redirectOnUnauthedOnlyRoutes: '/auth/on-login-success',
  redirectOnAdminOnlyRoutes: '/dashboard',
};

const STAY: AuthMiddlewareResult = { redirect: false, remain: true };
const leaveFor = (redirectTo: string): AuthMiddlewareResult => ({ redirect: true, remain: false, redirectTo });

/** The route's path: the query and fragment are never part of the decision. */
export function routePath(route: string): string {
  const end = route.search(/[?#]/);
  const path = end === -1 ? route : route.slice(0, end);
  return path.endsWith('/') ? path.slice(0, -1) : path;
}

function matches(path: string, entries: readonly RouteEntry[]): boolean {
  return entries.some((entry) => (entry.match === 'exact' ? path === entry.path : path.startsWith(entry.path)));
}

function decide(path: string, input: AuthMiddlewareInput): AuthMiddlewareResult | undefined {
  const { config, isAuthenticated } = input;
  if (matches(path, config.publicRoutes)) return STAY;
  if (matches(path, config.authOnlyRoutes)) {
    return isAuthenticated ? STAY : leaveFor(config.redirectOnAuthOnlyRoutes);
  }
  if (matches(path, config.unauthedOnlyRoutes)) {
    return isAuthenticated ? leaveFor(config.redirectOnUnauthedOnlyRoutes) : STAY;
  }
  if (matches(path, config.adminOnlyRoutes)) {
    return isAuthenticated && input.isAdmin === true ? STAY : leaveFor(config.redirectOnAdminOnlyRoutes);
  }
  return undefined;
}

export function authMiddleware(input: AuthMiddlewareInput): AuthMiddlewareResult {
  const path = routePath(input.currentRoute);
  const decided = decide(path, input);
  if (decided) return decided;
  // A page loaded under its file name ("/dashboard.html") is guarded like its
  // route; anything else unlisted ("/404") is left alone, which can never loop.
  if (path.endsWith('.html')) return decide(path.slice(0, -'.html'.length), input) ?? STAY;
  return STAY;
}
