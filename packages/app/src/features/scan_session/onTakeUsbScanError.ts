import { reportError } from './reportError';
import type { CreateToast, ScanErrorLog } from './loopTypes';
import type { SessionOutageStatus } from './sessionOutages';

export const USB_DEVICE_NOT_FOUND_MESSAGE = 'USB device not found. Is your Quorvane device plugged in and turned on?';
export const USB_PERMISSION_DENIED_MESSAGE = 'Permission denied to access USB device';

/** The text shown for a failed scan. */
export function scanFailureMessage(failure: unknown): string {
  const message =
    failure instanceof Error
      ? failure.message
      : typeof failure === 'string'
        ? failure
        : 'Unknown Error: Failed to take USB scan';
  const lower = message.toLowerCase();
  if (lower.includes('not found') || lower.includes('notfound')) return USB_DEVICE_NOT_FOUND_MESSAGE;
  if (lower.includes('permission denied') || lower.includes('access denied')) return USB_PERMISSION_DENIED_MESSAGE;
  return message;
}

const DEVICE_SEARCH_FAILED_MESSAGE = 'Failed to find connected Kestrin USB device!';

/** The shown text says that no device was found (rather than that a found one failed). */
export function isDeviceMissingMessage(message: string): boolean {
  return message === DEVICE_SEARCH_FAILED_MESSAGE || message === USB_DEVICE_NOT_FOUND_MESSAGE;
}

/**
 * Shows a failed scan as a toast. The first failure of a workspace that reads
 * "Unknown Error" stays silent; every later one is shown, except that a
 * device still missing is told only when it goes missing: with live scanning
 * on, every tick looks for it again, and the workspace's status line says it
 * is missing until a scan reaches it.
 */
export function onTakeUsbScanError(failure: unknown, createToast: CreateToast, errorLog: ScanErrorLog, outages?: SessionOutageStatus): void {
  console.error('Failed to take USB scan', failure);
  reportError(failure);
  const message = scanFailureMessage(failure);
  let show = !(errorLog.size === 0 && message.includes('Unknown Error'));
  if (outages) {
    if (isDeviceMissingMessage(message)) show = outages.deviceNotFound() && show;
    else outages.deviceAnswered();
  }
  errorLog.set(Date.now(), message);
  if (show) createToast({ message, variant: 'failure', duration: 2500 });
}
