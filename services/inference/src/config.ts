import {
  DESKTOP_CUSTOM_SCHEME_ORIGIN,
  DESKTOP_WINDOWS_HTTPS_ORIGIN,
  DEV_SERVER_ORIGIN,
} from '@quorvane/identity-service/config';

export const DEFAULT_INFERENCE_PORT = 4300;
export const MODELS_PATH = '/api/models';
export const INFERENCE_PATH = '/api/inference';
/** Switches the stand-in's failure mode from a test in another process. */
export const FAILURE_CONTROL_PATH = '/_control/failure';
/** The log of answered endpoint requests (GET reads it, DELETE clears it), for tests in another process. */
export const REQUEST_LOG_PATH = '/_control/requests';

export const LIST_MODELS_SCOPE = 'list:inference_models';
export const RUN_INFERENCE_SCOPE = 'inference:inference_models';

/** Only the application's own pages may call the service from a browser. */
export const DEFAULT_ALLOWED_ORIGINS: readonly string[] = [
  DEV_SERVER_ORIGIN,
  DESKTOP_CUSTOM_SCHEME_ORIGIN,
  DESKTOP_WINDOWS_HTTPS_ORIGIN,
];

export function allowedOriginsFromEnv(): string[] {
  const raw = process.env.QUORVANE_INFERENCE_ALLOWED_ORIGINS;
  if (raw === undefined || raw.trim() === '') return [...DEFAULT_ALLOWED_ORIGINS];
  return raw
    .split(',')
    .map((origin) => origin.trim())
    .filter((origin) => origin !== '');
}
