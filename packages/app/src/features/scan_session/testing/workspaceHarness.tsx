import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import type { ReactNode } from 'react';
import { Provider } from 'react-redux';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { SWRConfig } from 'swr';
import { vi } from 'vitest';
import { ToastsContext, type CreateToastOptions } from '../../../contexts/toasts';
import { makeStore } from '../../../store/makeStore';
import { SessionProvider, signedInAs } from '../../auth/testing';
import type { QuorvaneAuth } from '../../auth/useAuth';

/** Records where the router went. */
function WhereAmI() {
  const location = useLocation();
  return <p data-testid="location">{`${location.pathname}${location.search}`}</p>;
}

/**
 * A store, a recording toast function, a signed-in session and a fake API
 * client whose procedures the test fills in, around the given content.
 */
export function createWorkspaceHarness({ auth = signedInAs('auth0|clinician', []), at = '/' }: { auth?: QuorvaneAuth; at?: string } = {}) {
  const store = makeStore();
  const toasts: CreateToastOptions[] = [];
  const createToast = (toast: CreateToastOptions) => void toasts.push(toast);
  const procedures: Record<string, ReturnType<typeof vi.fn>> = {};
  const client = new Proxy(
    {},
    {
      get: (_, group: string) =>
        new Proxy({}, { get: (__, name: string) => ({ mutate: procedures[`${group}.${name}`], query: procedures[`${group}.${name}`] }) }),
    },
  );
  const trpc = {
    initialized: true,
    getClient: () => client,
    acquireAccessToken: vi.fn(async () => 'token'),
    setAuth: vi.fn(),
  } as unknown as Quorvane_tRPC_Context;

  function Wrapper({ children }: { children?: ReactNode }) {
    return (
      <SWRConfig value={{ provider: () => new Map(), dedupingInterval: 0 }}>
        <Provider store={store}>
          <SessionProvider session={auth}>
            <TRPC_Context.Provider value={trpc}>
              <ToastsContext.Provider value={{ createToast }}>
                <MemoryRouter initialEntries={[at]}>
                  <Routes>
                    <Route path="*" element={<>{children}<WhereAmI /></>} />
                  </Routes>
                </MemoryRouter>
              </ToastsContext.Provider>
            </TRPC_Context.Provider>
          </SessionProvider>
        </Provider>
      </SWRConfig>
    );
  }
  return { store, toasts, procedures, trpc, auth, Wrapper, toastTexts: () => toasts.map((toast) => toast.message) };
}
