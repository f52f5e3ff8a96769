import { describe, expect, it } from 'vitest';
import { rawScanBackHref } from './ViewRawScanScreen';

describe('raw-scan view back link', () => {
  it.each([
    ['c1', 'p1', '/patient?clinic_id=c1&patient_id=p1'],
    ['c1', null, '/patients?clinic_id=c1'],
    [null, 'p1', '/dashboard'],
    [null, null, '/dashboard'],
  ])('with clinic %s and patient %s leads to %s', (clinic, patient, href) => {
    expect(rawScanBackHref(clinic, patient)).toBe(href);
  });
});
