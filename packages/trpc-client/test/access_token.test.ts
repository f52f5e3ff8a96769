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

describe('acquireAccessToken while the sign-in pop-up is open', () => {
  it('opens one pop-up for requests made together; the others wait and then get their token silently', async () => {
    let signedIn = false;
    let finishSignIn: (token: string) => void = () => undefined;
    const auth = session({
      getAccessTokenSilently: vi.fn(async ({ authorizationParams }) => {
        if (!signedIn) throw new Error('login_required');
        return `silent ${authorizationParams.scope}`;
      }),
      getAccessTokenWithPopup: vi.fn(
        () =>
          new Promise<string>((resolve) => {
            finishSignIn = (token) => {
              signedIn = true;
              resolve(token);
            };
          }),
      ),
    });
    const first = acquireAccessToken({ auth, audience: AUDIENCE });
    const second = acquireAccessToken({ auth, required_scopes: ['upload:scan'], audience: AUDIENCE });
    const third = acquireAccessToken({ auth, audience: AUDIENCE });
    await vi.waitFor(() => expect(auth.getAccessTokenSilently).toHaveBeenCalledTimes(3));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(auth.getAccessTokenWithPopup).toHaveBeenCalledTimes(1);

    finishSignIn('popup-token');
    await expect(Promise.all([first, second, third])).resolves.toEqual([
      'popup-token',
      'silent openid profile email upload:scan',
      'silent openid profile email',
    ]);
    expect(auth.getAccessTokenWithPopup).toHaveBeenCalledTimes(1);
  });

  it('opens the pop-up again, once, when the user closed it without signing in', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const answers = [Promise.reject(new Error('Popup closed')), Promise.resolve('second-popup-token')];
    answers[0]!.catch(() => undefined);
    const auth = session({
      getAccessTokenSilently: vi.fn(async () => Promise.reject(new Error('login_required'))),
      getAccessTokenWithPopup: vi.fn(async () => answers.shift()!),
    });
    const first = acquireAccessToken({ auth, audience: AUDIENCE });
    const second = acquireAccessToken({ auth, audience: AUDIENCE });
    await expect(first).rejects.toThrow('Failed to acquire access token');
    await expect(second).resolves.toBe('second-popup-token');
    expect(auth.getAccessTokenWithPopup).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });
});
