import { DataMatrix } from '@quorvane/common';
import { describe, expect, it, vi } from 'vitest';
import { settleScansInSlices } from './settleScansInSlices';
import { makeSerializedMatrix } from './testing/fixtures';

describe('settling a session\'s scans', () => {
  it('checks and freezes every scan, giving the thread back between slices', async () => {
    const scans = Array.from({ length: 6 }, (_, n) => makeSerializedMatrix({ value: 1000 + n }));
    const broken = makeSerializedMatrix();
    broken.matrix[0][0][1].timestamp_ms = broken.matrix[0][0][0].timestamp_ms;
    let clock = 0;
    // Each scan "takes" 5 ms, so a slice holds two scans of an 8 ms budget.
    const now = () => (clock += 5);
    const timeout = vi.spyOn(globalThis, 'setTimeout');
    await settleScansInSlices([...scans, broken], now);
    expect(timeout.mock.calls.length).toBeGreaterThanOrEqual(3);
    timeout.mockRestore();
    for (const scan of scans) {
      expect(Object.isFrozen(scan.matrix[6][6][4])).toBe(true);
      const check = vi.spyOn(console, 'error');
      new DataMatrix(scan);
      expect(check).not.toHaveBeenCalled();
      check.mockRestore();
    }
    // A scan that fails its check is not passed off as checked.
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => new DataMatrix(broken)).toThrow();
  });
});
