import { act, render } from '@testing-library/react';
import { Provider } from 'react-redux';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeNativeBridge } from '../../test/fakeNativeBridge';
import { makeStore } from '../../store/makeStore';
import type { MeasurementProgressReport } from './measurementProgressReportSchema';
import { SCAN_SESSION_MANAGER_SLICE_NAME } from './scanSessionManagerSlice';
import { sessionOutagesFor } from './sessionOutages';
import { ProgressEventWatcher } from './useScanProgressEventListener';

let bridge: FakeNativeBridge;
let restore: () => void;
beforeEach(() => {
  bridge = new FakeNativeBridge();
  restore = bridge.install();
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
});
afterEach(() => {
  restore();
  vi.restoreAllMocks();
});

function watch() {
  const store = makeStore();
  const stored: MeasurementProgressReport[] = [];
  store.subscribe(() => {
    const latest = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME].latest_scan_progress_report;
    if (latest && latest !== stored.at(-1)) stored.push(latest);
  });
  const view = render(
    <Provider store={store}>
      <ProgressEventWatcher />
    </Provider>,
  );
  return { store, stored, view };
}

/** The 245 reports of one 7 x 7 x 5 scan, in the order the device takes them. */
function scanReports(): MeasurementProgressReport[] {
  const reports: MeasurementProgressReport[] = [];
  for (let front = 0; front < 7; front++)
    for (let back = 0; back < 7; back++)
      for (let sample = 0; sample < 5; sample++)
        reports.push({ front_electrode_index: front, back_electrode_index: back, sample_index: sample, measurement_value: 1000.5 + reports.length, timestamp_ms: 1_700_000_000_000 + 100 * reports.length });
  return reports;
}

describe('scan progress listener', () => {
  it('stores all 245 progress reports of a scan in order, the last one kept', async () => {
    const { store, stored } = watch();
    await act(async () => {});
    expect(bridge.listenerCount('scan_progress')).toBe(1);
    const reports = scanReports();
    act(() => reports.forEach((report) => bridge.emit('scan_progress', report)));
    expect(stored).toEqual(reports);
    expect(store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME].latest_scan_progress_report).toEqual(reports[244]);
  });

  it('takes the first report of a scan as the device answering, long before that scan ends', async () => {
    const { store } = watch();
    await act(async () => {});
    const outages = sessionOutagesFor(store);
    act(() => void outages.deviceNotFound());
    expect(outages.get().deviceMissing).toBe(true);
    act(() => bridge.emit('scan_progress', scanReports()[0]));
    expect(outages.get().deviceMissing).toBe(false);
  });

  it('keeps the device missing when a report is refused', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store } = watch();
    await act(async () => {});
    const outages = sessionOutagesFor(store);
    act(() => void outages.deviceNotFound());
    act(() => bridge.emit('scan_progress', { ...scanReports()[0], sample_index: -1 }));
    expect(outages.get().deviceMissing).toBe(true);
  });

  it.each([
    ['an extra key', { unit: 'mV' }],
    ['a negative value', { measurement_value: -1 }],
    ['a fractional index', { sample_index: 1.5 }],
    ['a missing key', { timestamp_ms: undefined }],
  ])('drops a payload with %s', async (_name, change) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { stored } = watch();
    await act(async () => {});
    act(() => bridge.emit('scan_progress', { ...scanReports()[0], ...change }));
    expect(stored).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to parse scan progress event:', expect.any(Array));
  });

  it('gives up its one subscription when the component goes, even before the subscription was made', async () => {
    const first = watch();
    first.view.unmount(); // the subscription is still being made
    await act(async () => {});
    expect(bridge.listenerCount('scan_progress')).toBe(0);

    const second = watch();
    await act(async () => {});
    second.view.rerender(
      <Provider store={second.store}>
        <ProgressEventWatcher />
      </Provider>,
    );
    await act(async () => {});
    expect(bridge.listenerCount('scan_progress')).toBe(1);
    second.view.unmount();
    expect(bridge.listenerCount('scan_progress')).toBe(0);
  });

  it('subscribes to nothing outside the desktop build', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    watch();
    await act(async () => {});
    expect(bridge.listenerCount('scan_progress')).toBe(0);
    expect(warn).toHaveBeenCalledWith('useScanProgress: Not implemented for web environment');
  });
});
