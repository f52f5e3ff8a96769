import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { SessionStatusLine } from './ScanSessionScreen';
import { scanSessionActions } from './scanSessionManagerSlice';
import { createWorkspaceHarness } from './testing/workspaceHarness';

const report = (front: number, back: number, sample: number) => ({
  front_electrode_index: front, back_electrode_index: back, sample_index: sample, measurement_value: 1200, timestamp_ms: 1_700_000_000_000,
});

describe('the session\'s status line, above every tab', () => {
  it('names the patient, and shows the running scan\'s progress only while it runs, from nothing at each new scan', () => {
    const harness = createWorkspaceHarness({ at: '/scan_session' });
    act(() => harness.store.dispatch(scanSessionActions.setPatientName('Mara Quinn')));
    render(<SessionStatusLine />, { wrapper: harness.Wrapper });
    screen.getByText('Mara Quinn');
    expect(screen.queryByRole('progressbar')).toBeNull();

    act(() => harness.store.dispatch(scanSessionActions.setRunning(true)));
    expect(screen.getByRole('progressbar', { name: 'Scan progress' }).getAttribute('aria-valuenow')).toBe('0');
    act(() => harness.store.dispatch(scanSessionActions.reportScanProgress(report(2, 3, 4))));
    screen.getByText('90 of 245 samples');

    act(() => harness.store.dispatch(scanSessionActions.setRunning(false)));
    expect(screen.queryByRole('progressbar')).toBeNull();
    act(() => harness.store.dispatch(scanSessionActions.setRunning(true)));
    screen.getByText('0 of 245 samples');
  });

  it('says so when the session was opened without the patient\'s name', () => {
    const harness = createWorkspaceHarness({ at: '/scan_session' });
    render(<SessionStatusLine />, { wrapper: harness.Wrapper });
    screen.getByText('Unnamed patient');
  });
});
