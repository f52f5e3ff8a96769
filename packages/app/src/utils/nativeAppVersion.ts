import type { ToastsContextValue } from '../contexts/toasts/ToastsContext';
import { invokeNative } from '../native/bridge';
import { NativeCommand } from '../native/shellApi';
import { isNativeAppEnv } from './appEnv';
import { getBuildSetting } from './buildSettings';

export enum CheckIfLatestVersionErrorVariant {
  NonNativeEnvironment = 'NonNativeAppEnvironment',
  UnknownError = 'UnknownError',
  MalformedOrUnexpectedServerResponse = 'MalformedOrUnexpectedServerResponse',
  NetworkRequestFailed = 'NetworkRequestFailed',
  FailedToCheckDesktopAppCurrentVersion = 'FailedToCheckDesktopAppCurrentVersion',
  GetLatestVersionEndpointFailed = 'GetLatestVersionEndpointFailed',
}

/** A success means only that the check worked; `is_latest_version` carries the answer. */
export type IsLatestVersionResponse =
  | { success: true; is_latest_version: boolean }
  | {
      success: false;
      error_variant: CheckIfLatestVersionErrorVariant;
      details?: string;
      http_status_code?: number;
    };

/** The running desktop application's version, as the shell reports it. */
export async function getNativeAppVersion(): Promise<string> {
  if (!isNativeAppEnv()) {
    throw new Error('getNativeAppVersion() is only available in native app environments');
  }
  return await invokeNative<string>(NativeCommand.appVersion);
}

/** The release server's origin, e.g. "https://releases.example"; no trailing slash. */
export function getReleasesServerURL(): string {
  const url = getBuildSetting('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER');
  if (url === undefined || url === '') {
    throw new Error('NEXT_PUBLIC_QUORVANE_SOFTWARE_RELEASES_SERVER not set');
  }
  // Only a development build may talk to a local release server over plain HTTP.
  if (getBuildSetting('NODE_ENV') !== 'development' && !url.startsWith('https://')) {
    throw new Error('Releases server URL must be HTTPS in production');
  }
  if (url.endsWith('/')) {
    throw new Error('Releases server URL must not end with a slash');
  }
  return url;
}

function failure(error_variant: CheckIfLatestVersionErrorVariant, details?: string): IsLatestVersionResponse {
  return details === undefined ? { success: false, error_variant } : { success: false, error_variant, details };
}

function messageOf(error: unknown): string | undefined {
  return error instanceof Error && error.message !== '' ? error.message : undefined;
}

async function fetchJson(endpoint: string): Promise<{ ok: true; body: unknown } | { ok: false }> {
  try {
    const response = await fetch(endpoint, { method: 'GET' });
    if (!response.ok || response.status !== 200) return { ok: false };
    return { ok: true, body: await response.json() };
  } catch {
    return { ok: false };
  }
}

/** Asks the release server whether the running desktop version is the latest. Never throws. */
export async function isLatestNativeAppVersion(): Promise<IsLatestVersionResponse> {
  try {
    if (!isNativeAppEnv()) {
      return failure(CheckIfLatestVersionErrorVariant.NonNativeEnvironment, 'Invalid app environment to call function from');
    }
  } catch {
    return failure(CheckIfLatestVersionErrorVariant.NonNativeEnvironment, 'Invalid app environment to call function from');
  }

  let version: string;
  try {
    version = await getNativeAppVersion();
  } catch {
    return failure(CheckIfLatestVersionErrorVariant.FailedToCheckDesktopAppCurrentVersion);
  }

  try {
    let origin: string;
    try {
      origin = getReleasesServerURL();
    } catch (error) {
      return failure(CheckIfLatestVersionErrorVariant.GetLatestVersionEndpointFailed, messageOf(error));
    }

    const endpoint = `${origin}/api/is_latest_version/${version}`;
    const answer = await fetchJson(endpoint);
    if (!answer.ok) {
      return failure(
        CheckIfLatestVersionErrorVariant.NetworkRequestFailed,
        `Failed to send request to endpoint: "${endpoint}"`,
      );
    }

    const body = answer.body;
    if (typeof body !== 'object' || body === null) {
      return failure(CheckIfLatestVersionErrorVariant.MalformedOrUnexpectedServerResponse, 'Response body is not an object');
    }
    if (!Object.prototype.hasOwnProperty.call(body, 'is_latest_version')) {
      return failure(
        CheckIfLatestVersionErrorVariant.MalformedOrUnexpectedServerResponse,
        'Response missing is_latest_version property',
      );
    }
    const isLatest = (body as { is_latest_version: unknown }).is_latest_version;
    if (typeof isLatest !== 'boolean') {
      return failure(
        CheckIfLatestVersionErrorVariant.MalformedOrUnexpectedServerResponse,
        'is_latest_version property is not a boolean',
      );
    }
    return { success: true, is_latest_version: isLatest };
  } catch (error) {
    return failure(CheckIfLatestVersionErrorVariant.UnknownError, messageOf(error));
  }
}

/**
 * The version gate in front of sign-in and sign-up: true when they may go on.
 * An outdated desktop application, or one that cannot tell, stops here with a
 * failure toast. Never throws.
 */
export async function dontProceedWithOutdatedNativeApp(
  createToast: ToastsContextValue['createToast'],
): Promise<boolean> {
  try {
    if (getBuildSetting('NODE_ENV') === 'development' || !isNativeAppEnv()) return true;

    const result = await isLatestNativeAppVersion();
    if (!result.success) {
      console.error('Version check failed', result);
      const details = result.details === undefined ? '' : ` Details: ${result.details}`;
      createToast({
        message: `Failed to check for update. Code: [${result.error_variant}]${details}`,
        variant: 'failure',
      });
      return false;
    }
    if (!result.is_latest_version) {
      createToast({
        message: 'This desktop app is out-of-date. Please update to the latest version to continue using it.',
        variant: 'failure',
      });
      return false;
    }
    return true;
  } catch (error) {
    console.error(error);
    try {
      createToast({ message: 'Failed to check if this desktop app is up-to-date', variant: 'failure' });
    } catch (toastError) {
      console.error(toastError);
    }
    return false;
  }
}
