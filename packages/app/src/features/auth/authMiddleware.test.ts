import { describe, expect, it } from 'vitest';
import { authMiddleware, authMiddlewareConfiguration, type AuthMiddlewareResult } from './authMiddleware';

const stay: AuthMiddlewareResult = { redirect: false, remain: true };
const leave = (redirectTo: string): AuthMiddlewareResult => ({ redirect: true, remain: false, redirectTo });

type Who = 'signed out' | 'signed in' | 'administrator';

const cases: [route: string, who: Who, expected: AuthMiddlewareResult][] = [
  ['/', 'signed out', stay],
  ['/', 'signed in', stay],
  ['', 'signed out', stay],
  ['/index.html', 'signed out', stay],
  ['/index.html', 'signed in', stay],
  ['/patients?clinic_id=c1', 'signed out', leave('/auth/login')],
  ['/patients?clinic_id=c1', 'signed in', stay],
  ['/patient.html', 'signed out', leave('/auth/login')],
  ['/zones_editor?global=true', 'signed out', leave('/auth/login')],
  ['/auth/on-login-success', 'signed out', leave('/auth/login')],
  ['/auth/logout', 'signed in', stay],
  ['/auth/authorize.html?code=abc&state=xyz', 'signed out', stay],
  ['/auth/authorize.html?code=abc&state=xyz', 'signed in', leave('/auth/on-login-success')],
  ['/auth/authorize?error=access_denied&state=xyz', 'signed out', stay],
  ['/auth/login', 'signed in', leave('/auth/on-login-success')],
  ['/auth/login', 'signed out', stay],
  ['/admin/manage_users', 'signed in', leave('/dashboard')],
  ['/admin/manage_users', 'signed out', leave('/dashboard')],
  ['/admin/manage_users', 'administrator', stay],
  ['/admin', 'administrator', stay],
  ['/admin/manage_users?next=/patients', 'signed in', leave('/dashboard')],
  ['/dashboard?tab=clinics', 'signed in', stay],
  ['/dashboard/', 'signed out', leave('/auth/login')],
  ['/dashboard#top', 'signed out', leave('/auth/login')],
  // Pages loaded under their file name are guarded like their route.
  ['/dashboard.html', 'signed out', leave('/auth/login')],
  ['/auth/login.html', 'signed in', leave('/auth/on-login-success')],
  // Unlisted routes are left alone: no failure, no loop.
  ['/404', 'signed out', stay],
  ['/404', 'signed in', stay],
];

describe('authMiddleware', () => {
  it.each(cases)('%s, %s', (currentRoute, who, expected) => {
    const result = authMiddleware({
      config: authMiddlewareConfiguration,
      currentRoute,
      isAuthenticated: who !== 'signed out',
      isAdmin: who === 'administrator',
    });
    expect(result).toEqual(expected);
  });

  it('counts a missing administrator flag as no administrator', () => {
    expect(
      authMiddleware({ config: authMiddlewareConfiguration, currentRoute: '/admin', isAuthenticated: true }),
    ).toEqual(leave('/dashboard'));
  });

  it('lets the auth-only list decide before the admin-only list', () => {
    const config = { ...authMiddlewareConfiguration, adminOnlyRoutes: [{ path: '/account', match: 'prefix' as const }] };
    expect(authMiddleware({ config, currentRoute: '/account', isAuthenticated: true })).toEqual(stay);
  });
});
