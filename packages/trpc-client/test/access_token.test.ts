import { describe, expect, it, vi } from 'vitest';
import { acquireAccessToken, type TRPCAuthSession } from '../src';

const AUDIENCE = 'https://api.quorvane.test';

function session(overrides: Partial<TRPCAuthSession> = {}) {
  return {
    getAccessTokenSilently: vi.fn(async () => 'silent-token'),
    getAccessTokenWithPopup: vi.fn(async (): Promise<string | undefined> => 'popup-token'),
    ...overrides,
  };
}

describe('acquireAccessToken', () => {
  it('asks for openid, profile, email and then each named scope once, in order', async () => {
    const auth = session();
    await acquireAccessToken({ auth, required_scopes: ['read:scan', 'openid', 'list:patients', 'read:scan'], audience: AUDIENCE });
    expect(auth.getAccessTokenSilently).toHaveBeenCalledWith({
      authorizationParams: { scope: 'openid profile email read:scan list:patients', audience: AUDIENCE },
    });
    expect(auth.getAccessTokenWithPopup).not.toHaveBeenCalled();
  });

  it('falls back to the pop-up when the silent request fails', async () => {
    const auth = session({ getAccessTokenSilently: vi.fn(async () => Promise.reject(new Error('login_required'))) });
    await expect(acquireAccessToken({ auth, audience: AUDIENCE })).resolves.toBe('popup-token');
    expect(auth.getAccessTokenWithPopup).toHaveBeenCalledWith({
      authorizationParams: { scope: 'openid profile email', audience: AUDIENCE },
    });
  });

  it.each([
    ['fails', async () => Promise.reject(new Error('popup closed'))],
    ['answers nothing', async () => undefined],
  ])('fails with "Failed to acquire access token" when the pop-up %s', async (_, popup) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const auth = session({
      getAccessTokenSilently: vi.fn(async () => Promise.reject(new Error('login_required'))),
      getAccessTokenWithPopup: vi.fn(popup),
    });
    await expect(acquireAccessToken({ auth, audience: AUDIENCE })).rejects.toThrow('Failed to acquire access token');
    expect(error).toHaveBeenCalledWith('Failed to acquire access token with pop-up', expect.anything());
    error.mockRestore();
  });
});
