import { dataMatrixSchema } from '@quorvane/common';
import { afterEach, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../../test/fakeNativeBridge';
import { makeSerializedMatrix } from './testing/fixtures';
import { takeUsbScan } from './takeUsbScan';

let restore: (() => void) | undefined;
afterEach(() => {
  restore?.();
  vi.restoreAllMocks();
});

// One reading too large for a double (1e400 reads as Infinity): a scan only the
// full schema judges, so its checks can be counted; and one it refuses, since
// the reading would be stored as null.
function withHugeReading() {
  const scan = makeSerializedMatrix();
  scan.matrix[0]![0]![0]!.sample_value = Infinity;
  return scan;
}

it.each([
  ['JSON text', JSON.stringify(withHugeReading()).replace('null', '1e400')],
  ['an object', withHugeReading()],
])('checks a scan answered as %s once on its way to the caller', async (_, answer) => {
  restore = new FakeNativeBridge().handle('run_kestrin_usb_test', () => answer).install();
  const check = vi.spyOn(dataMatrixSchema, 'safeParse');
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  await expect(takeUsbScan()).rejects.toThrow(/Failed to parse data matrix measurement: .*matrix\.0\.0\.0\.sample_value: Number must be finite/);
  expect(check).toHaveBeenCalledTimes(1);
});
