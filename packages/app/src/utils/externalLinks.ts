import { invokeNative } from '../native/bridge';
import { NativeCommand } from '../native/shellApi';
import type { ToastsContextValue } from '../contexts/toasts/ToastsContext';
import { isNativeAppEnv } from './appEnv';

/** Schemes the client may hand to the system, in the order they are tried. */
export const ALLOWED_EXTERNAL_URI_PROTOCOLS = ['https://', 'mailto:'] as const;

async function openWithSystem(url: string, requiredPrefix: string): Promise<void> {
  if (!url.startsWith(requiredPrefix)) {
    throw new Error(`URL must start with ${requiredPrefix}`);
  }
  if (!isNativeAppEnv()) {
    throw new Error('This function can only be used in a native app environment');
  }
  await invokeNative(NativeCommand.shellOpen, { url });
}

/** Opens an https:// address in the system's default browser (desktop build only). */
export function openDefaultBrowser(url: string): Promise<void> {
  return openWithSystem(url, 'https://');
}

/** Opens a mailto: address in the system's mail program (desktop build only). */
export function openDefaultMailApp(url: string): Promise<void> {
  return openWithSystem(url, 'mailto:');
}

/**
 * Opens a link outside the client. An address of any other scheme is refused
 * before anything else, to the caller; every later failure is logged and shown
 * as a toast (when one can be) and never reaches the caller.
 */
export async function openExternalURL(uri: string, createToast?: ToastsContextValue['createToast']): Promise<void> {
  if (!ALLOWED_EXTERNAL_URI_PROTOCOLS.some((protocol) => uri.startsWith(protocol))) {
    throw new Error('Invalid protocol to open external resource URI with');
  }
  try {
    if (isNativeAppEnv()) {
      if (uri.startsWith('https://')) await openDefaultBrowser(uri);
      else await openDefaultMailApp(uri);
    } else {
      window.open(uri, '_blank', 'noopener,noreferrer');
    }
  } catch (error) {
    console.error('Failed to open external link', error);
    createToast?.({ message: 'Failed to open link', variant: 'failure' });
  }
}
