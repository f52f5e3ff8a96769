import { act, render, screen, waitFor } from '@testing-library/react';
import { createElement, type ComponentProps } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A, type ScanSessionManagerScanRef } from '../scanSessionManagerSlice';
import { ASSESSMENT, makeSerializedMatrix, SESSION_A } from '../testing/fixtures';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { ScansTable } from './ScansTable';

// Every body cell the table draws, counted as it is drawn.
const drawnCells = vi.hoisted(() => ({ count: 0 }));
vi.mock('../../../design/table/table-elements', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../../design/table/table-elements')>();
  return {
    ...actual,
    TableCell: (props: ComponentProps<typeof actual.TableCell>) => {
      drawnCells.count++;
      return createElement(actual.TableCell, props);
    },
  };
});

const ref = (index: number): ScanSessionManagerScanRef => ({
  scan_id: `00000000-0000-4000-8000-00000000000${index}`,
  scan_index: index,
  scan_finish_time: 1_700_000_000_000 + index * 1000,
  uploaded: true,
});

/** Cells drawn by what `change` does to the store. */
function cellsDrawnBy(change: () => void): number {
  const before = drawnCells.count;
  act(change);
  return drawnCells.count - before;
}

// Shown per row: scan number, actions, tags, finish time, uploaded.
const CELLS_PER_ROW = 5;

describe('scans table', () => {
  it('draws again only the row of a scan that changed or arrived, showing the same as a full drawing', () => {
    const harness = createWorkspaceHarness();
    const { store } = harness;
    store.dispatch(A.setSessionID(SESSION_A.session_id));
    store.dispatch(A.setClinicID(SESSION_A.clinic_id));
    store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    store.dispatch(A.setScans({ scan_refs: [ref(0), ref(1), ref(2)], scan_matrices: [0, 1, 2].map(() => makeSerializedMatrix()) }));
    const before = drawnCells.count;
    render(<ScansTable />, { wrapper: harness.Wrapper });
    expect(drawnCells.count - before).toBe(3 * CELLS_PER_ROW);

    // A live scan's progress changes the store but not the scans: nothing is drawn.
    expect(cellsDrawnBy(() => store.dispatch(A.setShouldStartNewScans(true)))).toBe(0);

    // A tag accepted for the second scan: that row alone.
    store.dispatch(A.addTagToScan({ scan_id: ref(1).scan_id, tag: 'Baseline' }));
    const tagId = store.getState()['scan-session-manager'].unuploaded_tags[0].scan_tag_ref_id!;
    expect(cellsDrawnBy(() => store.dispatch(A.setTagUploaded(tagId)))).toBe(CELLS_PER_ROW);
    expect(screen.getAllByRole('row').map((row) => row.textContent)).toEqual([
      expect.stringContaining('Scan #'),
      expect.stringMatching(/^1[\uE000-\uF8FF]*None/u),
      expect.stringMatching(/^2[\uE000-\uF8FF]*Baseline/u),
      expect.stringMatching(/^3[\uE000-\uF8FF]*None/u),
    ]);

    // A new scan: its row alone.
    const state = () => store.getState()['scan-session-manager'];
    expect(
      cellsDrawnBy(() =>
        store.dispatch(A.setScans({ scan_refs: [...state().uploaded_scan_refs, ref(3)], scan_matrices: [...state().uploaded_scan_matrices, makeSerializedMatrix()] })),
      ),
    ).toBe(CELLS_PER_ROW);
    expect(screen.getAllByRole('row')).toHaveLength(5);
  });

  it('puts the row actions right after the scan\'s number, so that a narrow tile shows them together', () => {
    const harness = createWorkspaceHarness();
    harness.store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    harness.store.dispatch(A.setScans({ scan_refs: [ref(0)], scan_matrices: [makeSerializedMatrix()] }));
    render(<ScansTable />, { wrapper: harness.Wrapper });
    const headers = screen.getAllByRole('columnheader').map((header) => header.textContent?.replace(/[\uE000-\uF8FF]/gu, '').trim());
    expect(headers).toEqual(['Scan #', 'Actions', 'Tags', 'Finish Time', 'Uploaded?']);
    const cells = screen.getAllByRole('row')[1]!.querySelectorAll('td');
    expect(cells[1]!.querySelector('[aria-label="Row actions"]')).not.toBeNull();
  });

  it('takes a long session\'s scans into the table a slice per task, ending with every scan', async () => {
    const harness = createWorkspaceHarness();
    const count = 1_200;
    const refs = Array.from({ length: count }, (_, i) => ({ ...ref(0), scan_id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, scan_index: i }));
    harness.store.dispatch(A.setScans({ scan_refs: refs, scan_matrices: refs.map(() => makeSerializedMatrix()) }));
    render(<ScansTable />, { wrapper: harness.Wrapper });
    const indicator = screen.getByTestId('table-page-indicator');
    // Ten rows a page: the first task's slice holds 500 scans.
    expect(indicator.textContent).toBe('Page 1 of 50');
    await waitFor(() => expect(indicator.textContent).toBe('Page 1 of 120'));
    expect(screen.getAllByRole('row')[1]!.textContent).toMatch(/^1\D/u);
  });
});
