import { describe, expect, it, vi } from 'vitest';
import { onTakeUsbScanError, scanFailureMessage, USB_DEVICE_NOT_FOUND_MESSAGE, USB_PERMISSION_DENIED_MESSAGE } from './onTakeUsbScanError';

describe('scan failure messages', () => {
  it.each([
    [new Error('Scan failed: USB Device not found'), USB_DEVICE_NOT_FOUND_MESSAGE],
    ['LIBUSB_ERROR_NOTFOUND', USB_DEVICE_NOT_FOUND_MESSAGE],
    [new Error('Access Denied'), USB_PERMISSION_DENIED_MESSAGE],
    ['permission denied (os error 13)', USB_PERMISSION_DENIED_MESSAGE],
    [new Error('Failed to find connected Kestrin USB device!'), 'Failed to find connected Kestrin USB device!'],
    [{ reason: 'odd' }, 'Unknown Error: Failed to take USB scan'],
    [undefined, 'Unknown Error: Failed to take USB scan'],
  ])('%s -> %s', (failure, message) => {
    expect(scanFailureMessage(failure)).toBe(message);
  });

  it('stays silent for the first "Unknown Error" of a workspace only, and logs every failure', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.useFakeTimers({ now: 1000 });
    const createToast = vi.fn();
    const log = new Map<number, string>();
    onTakeUsbScanError({}, createToast, log);
    vi.setSystemTime(2000);
    onTakeUsbScanError({}, createToast, log);
    expect(createToast.mock.calls).toEqual([[{ message: 'Unknown Error: Failed to take USB scan', variant: 'failure', duration: 2500 }]]);
    expect([...log.entries()]).toEqual([
      [1000, 'Unknown Error: Failed to take USB scan'],
      [2000, 'Unknown Error: Failed to take USB scan'],
    ]);
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
});
