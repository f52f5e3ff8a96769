import { z } from 'zod';

/** Every access scope the API server knows, in the order sign-in requests them. */
export const authScopes = [
  'openid',
  'profile',
  'email',
  'ping',
  'upload:scan',
  'read:scan',
  'upload:results',
  'read:results',
  'list:patients',
  'create:patients',
  'create:clinics',
  'list:clinics',
  'add:clinicians',
  'remove:clinicians',
  'read:biometrics',
  'upload:biometrics',
  'create:assessments',
  'read:assessments',
  'write:zones',
  'read:zones',
  'read:session_profiles',
  'write:session_profiles',
  'list:inference_models',
  'inference:inference_models',
] as const;

export type AuthScope = (typeof authScopes)[number];

export const authScopeSchema = z.enum(authScopes, {
  errorMap: () => ({ message: 'Invalid auth scope' }),
});

export const accessTokenScopeSetSchema = z.set(authScopeSchema);

/** The three scopes every token carries, whatever the call names. */
export const SIGN_IN_SCOPES = ['openid', 'profile', 'email'] as const satisfies readonly AuthScope[];

/** The full scope text sign-in asks for; calls later narrow it to what they need. */
export function getAllScopes(): string {
  const text = authScopes.join(' ');
  console.log('[getAllScopes]: ', text);
  return text;
}
