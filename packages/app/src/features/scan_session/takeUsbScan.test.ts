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

it.each([
  ['JSON text', JSON.stringify(makeSerializedMatrix())],
  ['an object', makeSerializedMatrix()],
])('checks a scan answered as %s once on its way to the caller', async (_, answer) => {
  restore = new FakeNativeBridge().handle('run_kestrin_usb_test', () => answer).install();
  const check = vi.spyOn(dataMatrixSchema, 'safeParse');
  const matrix = await takeUsbScan();
  expect(check).toHaveBeenCalledTimes(1);
  expect(matrix.toJSON()).toEqual(makeSerializedMatrix());
});
