import type { QuorvaneAuth } from './useAuth';
import { getLoginAuthorizationParams } from './authConfig';

export type AuthenticateType = 'login' | 'signup';

export interface AuthenticateOptions {
  loginWithRedirect: QuorvaneAuth['loginWithRedirect'];
  authenticate_type?: AuthenticateType;
}

/** Sends the web view to the provider's hosted sign-in, or sign-up, page. */
export async function authenticate({ loginWithRedirect, authenticate_type }: AuthenticateOptions): Promise<void> {
  try {
    await loginWithRedirect({
      authorizationParams: {
        ...getLoginAuthorizationParams(),
        screen_hint: authenticate_type === 'signup' ? 'signup' : 'login',
      },
    });
  } catch (error) {
    console.error('Failed to redirect to login service', error);
    throw new Error('Failed to redirect to login service');
  }
}
