// @vitest-environment jsdom
import { render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TRPC_Provider, useTRPC, type TRPCAuthSession } from '../src';

function signedIn(isAuthenticated: boolean): TRPCAuthSession {
  return {
    isAuthenticated,
    getAccessTokenSilently: vi.fn(async () => 'token'),
    getAccessTokenWithPopup: vi.fn(async () => 'token'),
  };
}

function withSettings(hostname: string | undefined, port: string | undefined) {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME', hostname);
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_SERVER_PORT', port);
}

afterEach(() => vi.unstubAllEnvs());

describe('TRPC_Provider', () => {
  it('is not initialized outside the provider', () => {
    expect(renderHook(() => useTRPC()).result.current).toEqual({ initialized: false });
  });

  it.each([
    [undefined, '443', 'NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME is not set'],
    ['api.quorvane.test', undefined, 'NEXT_PUBLIC_QUORVANE_SERVER_PORT is not set'],
    ['api.quorvane.test', 'https', 'NEXT_PUBLIC_QUORVANE_SERVER_PORT is not a valid integer'],
  ])('refuses to start with host %j and port %j', (hostname, port, message) => {
    withSettings(hostname, port);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<TRPC_Provider auth={signedIn(true)} />)).toThrow(message);
  });

  it('keeps one client for its lifetime and asks for tokens only while signed in', async () => {
    withSettings('api.quorvane.test', '443abc');
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    let auth = signedIn(false);
    const wrapper = ({ children }: { children?: ReactNode }) => <TRPC_Provider auth={auth}>{children}</TRPC_Provider>;
    const { result, rerender } = renderHook(() => useTRPC(), { wrapper });
    const context = result.current;
    if (!context.initialized) throw new Error('expected an initialized context');
    const proxy = context.getClient();

    await expect(context.acquireAccessToken(['read:scan'])).rejects.toThrow('User is not authenticated');

    auth = signedIn(true);
    rerender();
    const next = result.current;
    if (!next.initialized) throw new Error('expected an initialized context');
    expect(next.getClient()).toBe(proxy);
    await expect(next.acquireAccessToken(['read:scan'])).rejects.toThrow('auth is not set for tRPC client');
    next.setAuth(auth);
    await expect(next.acquireAccessToken(['read:scan'])).resolves.toBe('token');
    expect(auth.getAccessTokenSilently).toHaveBeenCalledWith({
      authorizationParams: { scope: 'openid profile email read:scan', audience: 'https://api.quorvane.test' },
    });
  });
});
