import { reportError } from './reportError';
import type { CreateToast, ScanErrorLog } from './loopTypes';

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

/**
 * Shows a failed scan as a toast. The first failure of a workspace that reads
 * "Unknown Error" stays silent; every later one is shown.
 */
export function onTakeUsbScanError(failure: unknown, createToast: CreateToast, errorLog: ScanErrorLog): void {
  console.error('Failed to take USB scan', failure);
  reportError(failure);
  const message = scanFailureMessage(failure);
  const show = !(errorLog.size === 0 && message.includes('Unknown Error'));
  errorLog.set(Date.now(), message);
  if (show) createToast({ message, variant: 'failure', duration: 2500 });
}
