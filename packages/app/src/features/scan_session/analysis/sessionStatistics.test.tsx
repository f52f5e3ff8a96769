import type { SerializedDataMatrix } from '@quorvane/common';
import { act, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeStore } from '../../../store/makeStore';
import { ASSESSMENT, makeSerializedMatrix } from '../testing/fixtures';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { visibleStatisticsOf } from './catalogComponents';
import { SelectedDataMatrixView } from './SelectedDataMatrixView';
import { SessionStatistics } from './SessionStatistics';
import { getAvailableSessionStatisticOptions, scanProgressPercent } from './sessionStatisticsCatalog';
import { fixtureScanRefs } from './testing/sessionFixture';
import { renderWithSession } from './testing/renderWithSession';
import { histogramBucketHint } from './ZonesHistograms';

/** One pair of four samples 1, 2, 3, 4: mean 2.5, variance 1.25 (population), std dev 1.118. */
const ONE_TO_FOUR: SerializedDataMatrix = {
  matrix: [[[1, 2, 3, 4].map((sample_value) => ({ sample_value }))]],
  measurement_settings: { ...makeSerializedMatrix().measurement_settings, num_front_leads: 1, num_back_leads: 1, num_samples_per_pair: 4 },
};

function sessionWith(matrices: SerializedDataMatrix[], queued = 0) {
  const store = makeStore();
  store.dispatch(scanSessionActions.setScans({ scan_refs: fixtureScanRefs(matrices.length), scan_matrices: matrices }));
  for (let i = 0; i < queued; i++) store.dispatch(scanSessionActions.saveCompletedScan(makeSerializedMatrix()));
  return store;
}

const boxText = (title: string) => {
  const titleElement = screen.getByText(title, { exact: true });
  return titleElement.parentElement!.nextElementSibling!.textContent;
};

describe('session statistics', () => {
  it('computes the selected scan\'s numbers with two decimals, and "No selected scan" without a selection', async () => {
    const store = sessionWith([makeSerializedMatrix(), ONE_TO_FOUR, makeSerializedMatrix()]);
    const keys = ['selected_scan_mean', 'selected_scan_min', 'selected_scan_max', 'selected_scan_variance', 'selected_scan_std_dev'] as const;
    const titles = ['Selected Scan Mean', 'Selected Scan Minimum', 'Selected Scan Maximum', 'Selected Scan Variance', 'Selected Scan Std. Dev.'];
    renderWithSession(<SessionStatistics tile_id="t" visible_session_statistics={[...keys]} />, store);
    expect(titles.map(boxText)).toEqual(titles.map(() => 'No selected scan'));
    act(() => void store.dispatch(scanSessionActions.selectScanByIndex(1)));
    await waitFor(() => expect(titles.map(boxText)).toEqual(['2.50', '1.00', '4.00', '1.25', '1.12']));
  });

  it('counts uploaded and waiting scans, shows the selection with its clear button, and keeps the list order', async () => {
    const store = sessionWith([ONE_TO_FOUR, ONE_TO_FOUR, ONE_TO_FOUR], 1);
    store.dispatch(scanSessionActions.selectScanByIndex(2));
    renderWithSession(<SessionStatistics tile_id="t" visible_session_statistics={['selected_scan', 'num_scans', 'session_id', 'assessment_details']} />, store);
    expect(boxText('# of Scans')).toBe('3 (+1 unuploaded)');
    expect(boxText('Session ID')).toBe('N/A');
    // No assessment in the session: no box; the others keep their order.
    expect(screen.queryByText('Assessment Type')).toBeNull();
    expect([...screen.getByTestId('session-statistics').children].map((box) => box.firstElementChild!.textContent)).toEqual([
      'Selected Scan', '# of Scans', 'Session ID',
    ]);
    expect(boxText('Selected Scan')).toContain('Index 2');
    act(() => screen.getByRole('button', { name: 'Clear selected scan' }).click());
    await waitFor(() => expect(boxText('Selected Scan')).toBe('None'));
    expect(store.getState()['scan-session-manager'].selected_scan).toBeNull();
  });

  it('shows the assessment and hides the live-scan boxes of a view-only session', () => {
    // In the desktop build, where the progress box is otherwise drawn.
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
    const store = sessionWith([]);
    store.dispatch(scanSessionActions.setAssessmentDetails(ASSESSMENT));
    store.dispatch(scanSessionActions.setViewOnly(true));
    renderWithSession(<SessionStatistics tile_id="t" visible_session_statistics={['currently_running', 'assessment_details', 'scan_progress']} />, store);
    expect(boxText('Assessment Type')).toBe('Baseline Check');
    expect(screen.queryByText('Currently Running?')).toBeNull();
    expect(screen.queryByText('Scan Progress')).toBeNull();
  });

  it('offers every statistic in order, without the live-scan ones in view-only sessions', () => {
    const all = getAvailableSessionStatisticOptions(false).map((option) => option.label);
    expect(all).toEqual([
      'Session ID', 'Patient Name', 'Assessment Details', 'Number of Scans', 'Selected Scan', 'Scan Progress', 'Currently Running',
      'Selected Scan Mean', 'Selected Scan Minimum', 'Selected Scan Maximum', 'Selected Scan Variance', 'Selected Scan Standard Deviation',
    ]);
    expect(getAvailableSessionStatisticOptions(true).map((option) => option.label)).toEqual(
      all.filter((label) => label !== 'Scan Progress' && label !== 'Currently Running'),
    );
  });

  it.each([
    [{ front_electrode_index: 0, back_electrode_index: 0, sample_index: 0 }, '0.00%'],
    [{ front_electrode_index: 1, back_electrode_index: 0, sample_index: 0 }, '14.29%'],
    [{ front_electrode_index: 6, back_electrode_index: 6, sample_index: 4 }, '99.59%'],
  ])('reads progress %o as %s', (report, text) => {
    expect(scanProgressPercent(report)).toBe(text);
  });

  it.each<[string, Record<string, unknown>]>([
    ['an empty list', { visible_session_statistics: [] }],
    ['a text that is no statistic', { visible_session_statistics: ['num_scans', 'heart_rate'] }],
    ['no list', {}],
  ])('shows the placeholder for %s', (_, options) => {
    renderWithSession(<SessionStatistics tile_id="t" visible_session_statistics={visibleStatisticsOf(options)} />);
    expect(screen.getByRole('button', { name: /Update tile settings/ })).toBeTruthy();
  });
});

describe('selected data-matrix view', () => {
  it('follows the newest upload until a scan is selected, and again once the selection is cleared', () => {
    const store = makeStore();
    const { rerender } = renderWithSession(<SelectedDataMatrixView />, store);
    expect(screen.getByText('No scan selected to display data matrix view for.')).toBeTruthy();
    const upload = (n: number) =>
      act(() => void store.dispatch(scanSessionActions.setScans({ scan_refs: fixtureScanRefs(n), scan_matrices: Array.from({ length: n }, () => makeSerializedMatrix()) })));
    upload(1);
    expect(screen.getByText('Viewing data matrix at scan index 0:')).toBeTruthy();
    upload(4);
    expect(screen.getByText('Viewing data matrix at scan index 3:')).toBeTruthy();
    act(() => void store.dispatch(scanSessionActions.selectScanByIndex(2)));
    upload(6);
    expect(screen.getByText('Viewing data matrix at scan index 2:')).toBeTruthy();
    act(() => void store.dispatch(scanSessionActions.selectScanByIndex(null)));
    expect(screen.getByText('Viewing data matrix at scan index 5:')).toBeTruthy();
    rerender(<></>);
  });

  it.each<[string, Record<string, string>, string[], string]>([
    ['{}', {}, ['0%', '12.5%', '25%', '37.5%', '50%', '62.5%', '75%', '87.5%', '100%'], '1200.00'],
    ['plain', { data_matrix_color_scheme: 'plain' }, [], '1200.00'],
    ['std dev outliers in siemens', { data_matrix_color_scheme: 'std_dev_outliers', data_matrix_units: 'S' }, ['< -1 Scan Std. Dev.', '> +1 Scan Std. Dev.'], '0.00172'],
  ])('draws options %s with their legend and units', (_, options, legend, firstCell) => {
    const store = sessionWith([makeSerializedMatrix()]);
    renderWithSession(<SelectedDataMatrixView dataMatrixOptions={options} />, store);
    const labels = screen.queryAllByRole('listitem').map((item) => item.textContent);
    expect(labels).toEqual(legend);
    // The first sample of pair F1/B1 (1200 raw) is the default value shown.
    expect(within(screen.getByTestId('raw-data-matrix')).getAllByText(firstCell).length).toBeGreaterThan(0);
  });

  it('fails when references and matrices are out of step', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = sessionWith([makeSerializedMatrix()]);
    // The slice keeps the two lists equal; a reader must still refuse them unequal.
    const broken = { ...store.getState()['scan-session-manager'], uploaded_scan_refs: [] };
    const fake = { ...store, getState: () => ({ 'scan-session-manager': broken }) } as unknown as typeof store;
    expect(() => renderWithSession(<SelectedDataMatrixView />, fake)).toThrow('Scan matrices and scan refs are out of sync');
  });
});

describe('zone histogram bin hint', () => {
  it.each([
    [1001, 35], [1000, 25], [900, 25], [851, 25], [850, 20], [701, 20], [700, 15], [551, 15], [550, 10], [300, 10], [undefined, 10],
  ])('a width of %s px gives %i', (width, hint) => {
    expect(histogramBucketHint(width)).toBe(hint);
  });
});
