// Permissions of the Quorvane API as the identity tenant defines them. The
// sign-in scopes (openid, profile, email) are the provider's own; the rest
// belong to the API audience and end up in its access tokens.
export const SIGN_IN_SCOPES = ['openid', 'profile', 'email'] as const;

export const API_SCOPES = [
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
