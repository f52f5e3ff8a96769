import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { SWRConfig } from 'swr';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../../contexts/toasts';
import type { QuorvaneAuth } from '../auth/useAuth';
import { fakeSession, SessionProvider, signedInAs } from '../auth/testing';

// The frame reads the user's clinics and the table is the dashboard's own; this screen is tested on its own.
vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
vi.mock('../dashboard/MyClinicsTable', () => ({ MyClinicsTable: () => null }));
const handleLogout = vi.fn();
vi.mock('../auth/handleLogout', () => ({ handleLogout: (...args: unknown[]) => handleLogout(...args) }));

const { AccountScreen } = await import('./AccountScreen');

function renderAccount(session: QuorvaneAuth, users: () => Promise<unknown>) {
  const trpc = {
    initialized: true,
    setAuth: vi.fn(),
    acquireAccessToken: vi.fn(),
    getClient: () => ({ users: { get_associated_quorvane_users: { query: users } } }),
  } as unknown as Quorvane_tRPC_Context;
  render(
    <SWRConfig value={{ provider: () => new Map(), shouldRetryOnError: false }}>
      <SessionProvider session={session}>
        <TRPC_Context.Provider value={trpc}>
          <ToastsProvider>
            <MemoryRouter initialEntries={['/account']}>
              <AccountScreen />
            </MemoryRouter>
          </ToastsProvider>
        </TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>,
  );
}

const olive = (roles: unknown) =>
  signedInAs('auth0|fixture-clinic-owner', roles, {
    user: { sub: 'auth0|fixture-clinic-owner', nickname: 'olive', email: 'olive@quorvane.test', email_verified: false },
  } as Partial<QuorvaneAuth>);

describe('account screen', () => {
  beforeEach(() => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    handleLogout.mockReset();
  });

  it.each([
    {
      case: 'two user records and no roles',
      session: olive([]),
      users: async () => [{ uid: 'u-1' }, { uid: 'u-2' }],
      lines: ['Welcome, olive!', 'Auth0 User ID: auth0|fixture-clinic-owner', 'Quorvane User IDs: u-1, u-2', 'Email: olive@quorvane.test', 'Email Verified: False', 'User Roles: None'],
      admin: false,
    },
    {
      case: 'an administrator whose records fail to load',
      session: olive(['Quorvane Admin', 'Quorvane Clinician']),
      users: async () => Promise.reject(new Error('down')),
      lines: ['Quorvane User IDs: None', 'User Roles: Quorvane Admin, Quorvane Clinician'],
      admin: true,
    },
    {
      case: 'no sign-in',
      session: fakeSession(),
      users: async () => [],
      lines: ['Not authenticated', 'User Roles: None'],
      admin: false,
    },
  ])('shows $case', async ({ session, users, lines, admin }) => {
    renderAccount(session, users);
    for (const line of lines) expect(await screen.findByText(line)).toBeTruthy();
    expect(screen.getByText('My Clinics')).toBeTruthy();
    expect(screen.queryAllByRole('link', { name: /Admin Dashboard/ })).toHaveLength(admin ? 1 : 0);
  });

  it('says "Loading..." while the records and roles load', () => {
    renderAccount(olive([]), () => new Promise(() => {}));
    expect(screen.getByText('Quorvane User IDs: Loading...')).toBeTruthy();
    expect(screen.getByText('User Roles: Loading...')).toBeTruthy();
  });

  it.each([
    { outcome: 'succeeds', logout: async () => undefined, toast: 'Successfully logged out!' },
    { outcome: 'fails', logout: async () => Promise.reject(new TypeError('network down')), toast: 'Failed to log out: TypeError: network down' },
  ])('reports a sign-out that $outcome', async ({ logout, toast }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    handleLogout.mockImplementation(logout);
    renderAccount(olive([]), async () => []);
    fireEvent.click(screen.getByRole('button', { name: /Sign Out/ }));
    expect(await screen.findByText(toast)).toBeTruthy();
    expect(handleLogout).toHaveBeenCalledTimes(1);
  });
});
