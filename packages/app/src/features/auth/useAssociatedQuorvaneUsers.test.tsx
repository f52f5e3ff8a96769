import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { SWRConfig } from 'swr';
import { describe, expect, it, vi } from 'vitest';
import { fakeSession, SessionProvider, signedInAs } from './testing';
import type { QuorvaneAuth } from './useAuth';
import { useAssociatedQuorvaneUsers } from './useAssociatedQuorvaneUsers';

function renderUsers(session: QuorvaneAuth, trpc: Quorvane_tRPC_Context) {
  const wrapper = ({ children }: { children?: ReactNode }) => (
    <SWRConfig value={{ provider: () => new Map(), shouldRetryOnError: false }}>
      <SessionProvider session={session}>
        <TRPC_Context.Provider value={trpc}>{children}</TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>
  );
  return renderHook(() => useAssociatedQuorvaneUsers(), { wrapper });
}

describe('useAssociatedQuorvaneUsers', () => {
  it('hands the session to the API client and returns the linked user records', async () => {
    const query = vi.fn(async () => [{ uid: 'u-1' }]);
    const setAuth = vi.fn();
    const session = signedInAs('auth0|clinician', []);
    const trpc = {
      initialized: true,
      getClient: () => ({ users: { get_associated_quorvane_users: { query } } }),
      acquireAccessToken: vi.fn(),
      setAuth,
    } as unknown as Quorvane_tRPC_Context;
    const { result } = renderUsers(session, trpc);
    await waitFor(() => expect(result.current.data).toEqual([{ uid: 'u-1' }]));
    expect(setAuth).toHaveBeenCalledWith(session);
    expect(query).toHaveBeenCalledWith();
  });

  it('fails without an initialised API client, and asks nothing while signed out', async () => {
    const { result } = renderUsers(signedInAs('auth0|clinician', []), { initialized: false });
    await waitFor(() => expect(result.current.error?.message).toBe('TRPC client not initialized'));

    const signedOut = renderUsers(fakeSession(), { initialized: false });
    expect(signedOut.result.current.data).toBeUndefined();
    expect(signedOut.result.current.error).toBeUndefined();
  });
});
