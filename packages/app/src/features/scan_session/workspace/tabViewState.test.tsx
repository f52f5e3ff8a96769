import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A, type ScanSessionManagerScanRef } from '../scanSessionManagerSlice';
import { ASSESSMENT, makeSerializedMatrix, SESSION_A } from '../testing/fixtures';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { ScanSessionTabView, type ScanSessionTabLayoutComponentProps } from './ScanSessionTabView';
import type { TabProfile } from './tabOperations';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;

// The tiles one after another: what is kept across tab switches is the tab's, not the tiling's.
function TilesInARow({ tab_profile, renderTile }: ScanSessionTabLayoutComponentProps) {
  return <>{tab_profile.layout.tiles.map((tile) => <div key={tile.tile_id}>{renderTile(tile.tile_id)}</div>)}</>;
}

const tab = (n: number, name: string, component_id: 'SESSION_SCANS_TABLE' | 'SESSION_NOTES'): TabProfile => ({
  tab_id: id(100 + n),
  tab_name: name,
  layout: { tiles: [{ tile_id: id(n), component_id, component_options: {} }], mosaic_layout: id(n) },
});

const ref = (index: number): ScanSessionManagerScanRef => ({ scan_id: id(1000 + index), scan_index: index, scan_finish_time: 1_700_000_000_000 + index, uploaded: true });

function openWorkspace() {
  const harness = createWorkspaceHarness();
  const { store } = harness;
  store.dispatch(A.setSessionID(SESSION_A.session_id));
  store.dispatch(A.setPatientID(SESSION_A.patient_id));
  store.dispatch(A.setClinicID(SESSION_A.clinic_id));
  store.dispatch(A.setAssessmentDetails(ASSESSMENT));
  store.dispatch(A.setScans({ scan_refs: Array.from({ length: 25 }, (_, i) => ref(i)), scan_matrices: Array.from({ length: 25 }, () => makeSerializedMatrix()) }));
  const scans = tab(1, 'Scans', 'SESSION_SCANS_TABLE');
  store.dispatch(A.setScanSessionTabs([scans, tab(2, 'Notes', 'SESSION_NOTES')]));
  store.dispatch(A.updateActiveSessionTabProfile(scans.tab_id));
  render(<ScanSessionTabView tab_layout_component={TilesInARow} clinic_id={SESSION_A.clinic_id} />, { wrapper: harness.Wrapper });
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('switching tabs', { timeout: 60_000 }, () => {
  it('finds a tab as it was left: its table on the page the user chose, scrolled where it was', async () => {
    openWorkspace();

    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    expect(screen.getByTestId('table-page-indicator').textContent).toBe('Page 3 of 3');
    const body = document.getElementById(`tile-layout-${id(1)}-component-renderer`)!;
    body.scrollTop = 120;
    fireEvent.scroll(body);

    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Notes' })));
    expect(screen.getByRole('tabpanel').getAttribute('aria-labelledby')).toBe(`session-tab-${id(102)}`);
    body.scrollTop = 0; // a hidden panel is not laid out, and loses its scrolling
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Scans' })));

    expect(screen.getByTestId('table-page-indicator').textContent).toBe('Page 3 of 3');
    expect(document.getElementById(`tile-layout-${id(1)}-component-renderer`)).toBe(body);
    expect(body.scrollTop).toBe(120);
  });
});

describe('opening the workspace', () => {
  it('reads no tile\'s scrolling place while its tiles are first drawn', () => {
    // Reading where a box is scrolled lays out the whole page at once, in the
    // middle of drawing a long session's tiles; a new tile has nothing to restore.
    const read = vi.fn(() => 0);
    vi.spyOn(HTMLElement.prototype, 'scrollTop', 'get').mockImplementation(read);
    vi.spyOn(HTMLElement.prototype, 'scrollLeft', 'get').mockImplementation(read);
    openWorkspace();
    expect(screen.getByTestId('table-page-indicator').textContent).toBe('Page 1 of 3');
    expect(read).not.toHaveBeenCalled();
  });
});
