import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from 'react-router';
import { SWRConfig, type ScopedMutator } from 'swr';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthProvider } from './AuthProvider';
import { AuthRedirectsManager } from './AuthRedirectsManager';
import { authenticate } from './authenticate';
import { handleLogout } from './handleLogout';
import { fakeSession, SessionProvider, signedInAs } from './testing';
import type { QuorvaneAuth } from './useAuth';
import { getUserRoles, useAdmin } from './userRoles';
import { useSignInCallbackPoll } from './useSignInCallbackPoll';
import { holdUnsentWork } from '../../utils/unsentWork';

function freshCache({ children }: { children?: ReactNode }) {
  return <SWRConfig value={{ provider: () => new Map(), dedupingInterval: 0 }}>{children}</SWRConfig>;
}

beforeEach(() => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME', 'api.quorvane.test');
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('getUserRoles', () => {
  it.each<[string, Partial<QuorvaneAuth>, string[]]>([
    ['the claim as one text', signedInAs('a', 'Quorvane Admin'), ['Quorvane Admin']],
    ['the claim as a list', signedInAs('a', ['Clinic Owner', 'Quorvane Admin']), ['Clinic Owner', 'Quorvane Admin']],
    ['no claim', signedInAs('a', undefined), []],
    ['a claim of another type', signedInAs('a', 7), []],
    ['no claims at all', fakeSession({ isAuthenticated: true }), []],
    ['a session still loading', signedInAs('a', 'Quorvane Admin', { isLoading: true }), []],
    ['a signed-out session', fakeSession(), []],
    [
      'claims that cannot be read',
      fakeSession({ isAuthenticated: true, getIdTokenClaims: vi.fn(async () => Promise.reject(new Error('x'))) }),
      [],
    ],
  ])('%s', async (_name, session, roles) => {
    expect(await getUserRoles(session as QuorvaneAuth)).toEqual(roles);
  });
});

describe('useAdmin', () => {
  function useAdminWith(initial: QuorvaneAuth) {
    let session = initial;
    const wrapper = ({ children }: { children?: ReactNode }) =>
      freshCache({ children: <SessionProvider session={session}>{children}</SessionProvider> });
    const hook = renderHook(() => useAdmin(), { wrapper });
    return {
      ...hook,
      setSession(next: QuorvaneAuth) {
        session = next;
        hook.rerender();
      },
    };
  }

  it('reports an administrator from a single-text claim and not a user without the role', async () => {
    const admin = useAdminWith(signedInAs('auth0|admin', 'Quorvane Admin'));
    await waitFor(() => expect(admin.result.current).toEqual({ loading: false, isAdmin: true }));
    const clinician = useAdminWith(signedInAs('auth0|clinician', ['Clinic Owner']));
    await waitFor(() => expect(clinician.result.current).toEqual({ loading: false, isAdmin: false }));
  });

  it('stays loading while the session loads and then finds the administrator, not a cached empty list', async () => {
    const hook = useAdminWith(fakeSession({ isLoading: true }));
    expect(hook.result.current).toEqual({ loading: true });
    hook.setSession(fakeSession());
    await waitFor(() => expect(hook.result.current).toEqual({ loading: false, isAdmin: false }));
    hook.setSession(signedInAs('auth0|admin', ['Quorvane Admin']));
    await waitFor(() => expect(hook.result.current).toEqual({ loading: false, isAdmin: true }));
  });
});

describe('AuthRedirectsManager', () => {
  function CurrentRoute() {
    const location = useLocation();
    const navigate = useNavigate();
    return (
      <>
        <output>{`${location.pathname}${location.search}`}</output>
        <button type="button" onClick={() => void navigate('/admin/manage_users')}>
          Manage users
        </button>
      </>
    );
  }

  function renderGuard(session: QuorvaneAuth, route: string) {
    let current = session;
    const tree = () =>
      freshCache({
        children: (
          <SessionProvider session={current}>
            <MemoryRouter initialEntries={[route]}>
              <Routes>
                <Route path="*" element={<CurrentRoute />} />
              </Routes>
              <AuthRedirectsManager />
            </MemoryRouter>
          </SessionProvider>
        ),
      });
    const view = render(tree());
    return {
      setSession(next: QuorvaneAuth) {
        current = next;
        view.rerender(tree());
      },
    };
  }

  it('sends a signed-out visitor of a clinic screen to sign-in', async () => {
    renderGuard(fakeSession(), '/patients?clinic_id=c1');
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('/auth/login'));
  });

  it('sends everyone away from an admin route while the roles load, and keeps an administrator there afterwards', async () => {
    renderGuard(signedInAs('auth0|admin', ['Quorvane Admin']), '/admin/manage_users');
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('/dashboard'));
    await act(async () => {});
    act(() => screen.getByRole('button', { name: 'Manage users' }).click());
    await act(async () => {});
    expect(screen.getByRole('status').textContent).toBe('/admin/manage_users');
  });

  it('sends a signed-in user without the role away from an admin route', async () => {
    renderGuard(signedInAs('auth0|clinician', ['Clinic Owner']), '/dashboard');
    await act(async () => {});
    act(() => screen.getByRole('button', { name: 'Manage users' }).click());
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('/dashboard'));
  });

  it('keeps a user whose sign-in ended on the workspace while scans wait to be sent, and lets them go once none wait', async () => {
    let unsent = true;
    const release = holdUnsentWork(() => unsent);
    try {
      const guard = renderGuard(signedInAs('auth0|clinician', []), '/scan_session?session_id=s1');
      await act(async () => {});
      // The SDK could not renew the token silently and signed the page out.
      guard.setSession(fakeSession());
      await act(async () => {});
      expect(screen.getByRole('status').textContent).toBe('/scan_session?session_id=s1');
      // Signed in again through the pop-up: nothing changes.
      guard.setSession(signedInAs('auth0|clinician', []));
      await act(async () => {});
      expect(screen.getByRole('status').textContent).toBe('/scan_session?session_id=s1');
      unsent = false;
      guard.setSession(fakeSession());
      await waitFor(() => expect(screen.getByRole('status').textContent).toBe('/auth/login'));
    } finally {
      release();
    }
  });

  it('moves a user who signs in on the callback page to the post-login page', async () => {
    const guard = renderGuard(fakeSession({ isLoading: true }), '/auth/authorize?code=c&state=s');
    await act(async () => {});
    expect(screen.getByRole('status').textContent).toBe('/auth/authorize?code=c&state=s');
    guard.setSession(signedInAs('auth0|clinician', []));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('/auth/on-login-success'));
  });
});

describe('useSignInCallbackPoll', () => {
  function setAddress(address: string) {
    window.history.replaceState(null, '', address);
  }

  function deferred<T>() {
    let resolve!: (value: T) => void;
    let reject!: (error: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
      resolve = res;
      reject = rej;
    });
    return { promise, resolve, reject };
  }

  it('hands the address to the SDK once per exchange and never while the SDK itself is busy', async () => {
    vi.useFakeTimers();
    setAddress('/auth/authorize?code=abc&state=xyz');
    const exchange = deferred<object>();
    const handleRedirectCallback = vi.fn(() => exchange.promise);
    const onFailure = vi.fn();
    let session = fakeSession({ isLoading: true, handleRedirectCallback } as Partial<QuorvaneAuth>);
    const hook = renderHook(() => useSignInCallbackPoll(session, onFailure));

    await vi.advanceTimersByTimeAsync(3000);
    expect(handleRedirectCallback).not.toHaveBeenCalled();

    session = fakeSession({ handleRedirectCallback } as Partial<QuorvaneAuth>);
    hook.rerender();
    await vi.advanceTimersByTimeAsync(3000);
    expect(handleRedirectCallback).toHaveBeenCalledTimes(1);
    expect(handleRedirectCallback).toHaveBeenCalledWith(`${window.location.origin}/auth/authorize?code=abc&state=xyz`);

    setAddress('/auth/authorize');
    exchange.resolve({});
    await vi.advanceTimersByTimeAsync(3000);
    expect(handleRedirectCallback).toHaveBeenCalledTimes(1);
    expect(onFailure).not.toHaveBeenCalled();
    hook.unmount();
  });

  it('reports a failed exchange, but not one that fails after the session signed in', async () => {
    vi.useFakeTimers();
    setAddress('/auth/authorize?error=access_denied&state=xyz');
    const failure = new Error('Invalid state');
    const onFailure = vi.fn();
    const failing = fakeSession({ handleRedirectCallback: vi.fn(async () => Promise.reject(failure)) } as Partial<QuorvaneAuth>);
    const first = renderHook(() => useSignInCallbackPoll(failing, onFailure));
    await vi.advanceTimersByTimeAsync(1000);
    expect(onFailure).toHaveBeenCalledWith(failure);
    first.unmount();

    setAddress('/auth/authorize?code=abc&state=xyz');
    const exchange = deferred<object>();
    let session = fakeSession({ handleRedirectCallback: vi.fn(() => exchange.promise) } as Partial<QuorvaneAuth>);
    const lateFailure = vi.fn();
    const second = renderHook(() => useSignInCallbackPoll(session, lateFailure));
    await vi.advanceTimersByTimeAsync(1000);
    session = signedInAs('auth0|clinician', []);
    second.rerender();
    exchange.reject(new Error('Invalid authorization code'));
    await vi.advanceTimersByTimeAsync(2000);
    expect(lateFailure).not.toHaveBeenCalled();
    second.unmount();
  });
});

describe('authenticate and handleLogout', () => {
  it('starts the hosted page with every scope, the API audience and the screen hint', async () => {
    const loginWithRedirect = vi.fn(async () => undefined);
    vi.stubEnv('NODE_ENV', 'test');
    await authenticate({ loginWithRedirect, authenticate_type: 'signup' });
    const params = (loginWithRedirect.mock.calls[0] as unknown as [{ authorizationParams: Record<string, string> }])[0]
      .authorizationParams;
    expect(params.screen_hint).toBe('signup');
    expect(params.audience).toBe('https://api.quorvane.test');
    expect(params.redirect_uri).toBe('http://localhost:3000/auth/authorize');
    expect(params.scope.split(' ')).toHaveLength(24);
    expect(params.scope.startsWith('openid profile email ')).toBe(true);

    await authenticate({ loginWithRedirect });
    expect((loginWithRedirect.mock.calls[1] as unknown as [{ authorizationParams: { screen_hint: string } }])[0].authorizationParams.screen_hint).toBe('login');

    await expect(
      authenticate({ loginWithRedirect: vi.fn(async () => Promise.reject(new Error('blocked'))) }),
    ).rejects.toThrow('Failed to redirect to login service');
  });

  it('clears storage and the cache before signing out, and passes a sign-out failure on', async () => {
    vi.stubEnv('NODE_ENV', 'development');
    const order: string[] = [];
    window.localStorage.setItem('leftover', '1');
    const mutate = vi.fn(async () => {
      order.push(`cache cleared, storage ${window.localStorage.length}`);
      return [];
    }) as unknown as ScopedMutator;
    const logout = vi.fn(async () => {
      order.push('logout');
    });
    await handleLogout(logout, { initialized: false }, mutate);
    expect(order).toEqual(['cache cleared, storage 0', 'logout']);
    expect(mutate).toHaveBeenCalledWith(expect.any(Function), undefined, { revalidate: false });
    expect(logout).toHaveBeenCalledWith({ logoutParams: { returnTo: 'http://localhost:3000' } });

    const failure = new Error('network');
    await expect(handleLogout(vi.fn(async () => Promise.reject(failure)), { initialized: false }, mutate)).rejects.toBe(failure);
  });
});

describe('AuthProvider', () => {
  it.each([
    ['NEXT_PUBLIC_AUTH0_AUTH_DOMAIN', 'Missing NEXT_PUBLIC_AUTH0_AUTH_DOMAIN'],
    ['NEXT_PUBLIC_AUTH0_CLIENT_ID', 'Missing NEXT_PUBLIC_AUTH0_CLIENT_ID'],
  ])('refuses to render without %s', (missing, message) => {
    vi.stubEnv('NEXT_PUBLIC_AUTH0_AUTH_DOMAIN', 'http://localhost:4200');
    vi.stubEnv('NEXT_PUBLIC_AUTH0_CLIENT_ID', 'Qv7dK2mRx9TfL4pWs8NbYc3HjA6eZu1G');
    vi.stubEnv(missing, '');
    expect(() =>
      render(
        <MemoryRouter>
          <AuthProvider />
        </MemoryRouter>,
      ),
    ).toThrow(message);
  });
});
