import { DataMatrix } from '@quorvane/common';
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../../../test/fakeNativeBridge';
import { makeSerializedMatrix } from '../testing/fixtures';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { ScanManagerComponent, ScanSuccessView } from './ScanScreen';

const CLINIC = '2d7f9c74-6f2a-4b85-9c5e-7f2c3b4d5e6f';
const PATIENT = '1c6e8b63-5e1f-4a74-8b4d-6e1b2a3c4d5e';

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const location = () => screen.getByTestId('location').textContent;

describe('single-scan upload', () => {
  it('uploads once under a scan id of its own, however often the view is redrawn within 250 ms, then returns to the patient', async () => {
    const harness = createWorkspaceHarness({ at: '/usb_scan' });
    const upload = vi.fn(async (input: { scan_id: string }) => ({ scan_id: input.scan_id, uploaded_at: 1 }));
    harness.procedures['scans.upload'] = upload;
    const matrix = new DataMatrix(makeSerializedMatrix());
    const view = render(<ScanSuccessView dataMatrix={matrix} clinic_id={CLINIC} patient_id={PATIENT} />, { wrapper: harness.Wrapper });
    await act(() => vi.advanceTimersByTimeAsync(200));
    view.rerender(<ScanSuccessView dataMatrix={new DataMatrix(makeSerializedMatrix())} clinic_id={CLINIC} patient_id={PATIENT} />);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(upload).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(upload).toHaveBeenCalledTimes(1);
    expect(upload.mock.calls[0][0]).toMatchObject({ patient_id: PATIENT, clinic_id: CLINIC, scan_id: expect.stringMatching(/^[0-9a-f-]{36}$/) });
    expect(location()).toBe(`/patient?patient_id=${PATIENT}&clinic_id=${CLINIC}`);
    expect(harness.toastTexts()).toEqual(['Scan uploaded successfully']);
  });

  it('keeps a scan whose upload failed, and sends it again under the same id; a stored first attempt counts as uploaded', async () => {
    const harness = createWorkspaceHarness({ at: '/usb_scan' });
    const attempts: string[] = [];
    harness.procedures['scans.upload'] = vi.fn(async (input: { scan_id: string }) => {
      attempts.push(input.scan_id);
      throw new Error(attempts.length === 1 ? 'Network unreachable' : `Scan with id ${input.scan_id} already exists`);
    });
    render(<ScanSuccessView dataMatrix={new DataMatrix(makeSerializedMatrix())} clinic_id={CLINIC} patient_id={PATIENT} />, { wrapper: harness.Wrapper });
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(harness.toastTexts()).toEqual(['Failed to upload scan: Failed to upload scan: Network unreachable']);
    expect(location()).toBe('/usb_scan');
    screen.getByRole('button', { name: 'Download scan data' });
    await act(async () => screen.getByRole('button', { name: 'Retry upload' }).click());
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(attempts).toHaveLength(2);
    expect(attempts[1]).toBe(attempts[0]);
    expect(location()).toBe(`/patient?patient_id=${PATIENT}&clinic_id=${CLINIC}`);
  });

  it('shows the device\'s failure with "Error: " before it', async () => {
    const harness = createWorkspaceHarness({ at: '/usb_scan' });
    const takeScan = vi.fn(async () => {
      throw new Error('Failed to find connected Kestrin USB device!');
    });
    render(<ScanManagerComponent clinic_id={CLINIC} patient_id={PATIENT} takeScan={takeScan} />, { wrapper: harness.Wrapper });
    await act(() => vi.advanceTimersByTimeAsync(10));
    screen.getByText('Scan failed');
    screen.getByText('Error: Failed to find connected Kestrin USB device!');
    expect(harness.toastTexts()).toEqual(['Scan failed: Error: Failed to find connected Kestrin USB device!']);
    expect(takeScan).toHaveBeenCalledTimes(1);
  });

  it('shows how far the running scan has come, sample by sample, and stops listening once it ends', async () => {
    const bridge = new FakeNativeBridge();
    const restore = bridge.install();
    try {
      const harness = createWorkspaceHarness({ at: '/usb_scan' });
      let finish: (matrix: DataMatrix) => void = () => {};
      const takeScan = () => new Promise<DataMatrix>((resolve) => { finish = resolve; });
      render(<ScanManagerComponent clinic_id={CLINIC} patient_id={PATIENT} takeScan={takeScan} />, { wrapper: harness.Wrapper });
      await act(() => vi.advanceTimersByTimeAsync(10));
      const bar = screen.getByRole('progressbar', { name: 'Scan progress' });
      expect([bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax')]).toEqual(['0', '245']);
      for (const [front, back, sample, shown] of [[0, 0, 0, '1 of 245 samples'], [3, 4, 2, '128 of 245 samples'], [6, 6, 4, '245 of 245 samples']] as const) {
        act(() => bridge.emit('scan_progress', { front_electrode_index: front, back_electrode_index: back, sample_index: sample, measurement_value: 1200, timestamp_ms: 1_700_000_000_000 }));
        screen.getByText(shown);
        expect(bar.getAttribute('aria-valuetext')).toBe(shown);
      }
      // A report the device could not have sent is left out.
      act(() => bridge.emit('scan_progress', { front_electrode_index: 0, back_electrode_index: 0, sample_index: -1, measurement_value: 1200, timestamp_ms: 1 }));
      screen.getByText('245 of 245 samples');
      await act(async () => finish(new DataMatrix(makeSerializedMatrix())));
      await act(() => vi.advanceTimersByTimeAsync(10));
      expect(bridge.listenerCount('scan_progress')).toBe(0);
    } finally {
      restore();
    }
  });
});
