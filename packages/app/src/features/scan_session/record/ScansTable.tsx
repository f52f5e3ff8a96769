import { DataMatrix } from '@quorvane/common';
import type { Row } from '@tanstack/react-table';
import { useCallback, useLayoutEffect, useMemo, useRef } from 'react';
import { DataTable } from '../../../design/table/DataTable';
import { RowActionsMenu, type TableRowActionDefinition } from '../../../design/table/RowActionsMenu';
import { useListInSlices } from '../../../design/table/useListInSlices';
import { useElementSize } from '../../../design/visualisation/useElementSize';
import { TileNeedsMoreRoom } from '../workspace/TileNeedsMoreRoom';
import type { ColumnDef } from '@tanstack/react-table';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch, useAppStore } from '../../../store/hooks';
import { saveScanFile } from '../saveScanFile';
import { selectScanSession, useSessionAssessmentDetails, useUploadedScanRefs } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';
import type { ScanSessionManagerScanRef } from '../scanSessionManagerSlice';
import { SetAsideScans } from './SetAsideScans';
import { SCANS_TABLE_HIDDEN_COLUMNS, scansTableColumns, toScansTableRow, type ScansTableRow } from './scansTableRows';

// Narrow cells, so that the table fits a tile of half the window's width.
/**
 * The width the table's shown columns and its row actions take: below it the
 * rows run past the tile's side, out of reach with what they act on.
 */
const MIN_SCANS_TABLE_WIDTH = 320;

const SCANS_TABLE_STYLES = {
  tableColumnHeaderClassName: 'px-1 py-2 text-center text-[14px] font-bold',
  tableBodyRowClassName: 'h-[24px] cursor-pointer hover:bg-primary-light/20',
  tableCellClassName: 'px-1 py-2 text-center text-[14px]',
};

/**
 * The columns with the row actions right after the scan's number: a scan is
 * tagged or downloaded with its number in view, however narrow the tile.
 */
function withActionsAfterNumber(actions: TableRowActionDefinition<ScansTableRow>[] | undefined): ColumnDef<ScansTableRow>[] {
  if (actions === undefined) return scansTableColumns;
  const actionsColumn: ColumnDef<ScansTableRow> = {
    id: 'actions',
    header: 'Actions',
    enableSorting: false,
    cell: ({ row }) => <RowActionsMenu actions={actions} item={row.original} />,
  };
  const after = scansTableColumns.findIndex((column) => column.id === 'scan_number') + 1;
  return [...scansTableColumns.slice(0, after), actionsColumn, ...scansTableColumns.slice(after)];
}

/** Rows the table's engine is given per task while a long session opens. */
const SCANS_PER_TASK = 500;

/** The session's uploaded scans: select, download and tag them. */
export function ScansTable() {
  const refs = useUploadedScanRefs();
  const assessment = useSessionAssessmentDetails();
  const dispatch = useAppDispatch();
  const store = useAppStore();
  const { createToast } = useToast();
  // One row object per scan reference: the store keeps the reference of a
  // scan that did not change, so a new scan or a new tag makes a new row only
  // for that scan, and the table draws only that row again.
  const rowCache = useRef(new WeakMap<ScanSessionManagerScanRef, ScansTableRow>());
  // A long session's scans reach the table's engine 500 at a time, one task each.
  const arrived = useListInSlices(refs, SCANS_PER_TASK);
  const rows = useMemo(
    () =>
      arrived.map((ref) => {
        let row = rowCache.current.get(ref);
        if (!row) {
          row = toScansTableRow(ref);
          rowCache.current.set(ref, row);
        }
        return row;
      }),
    [arrived],
  );

  const select = (row: ScansTableRow) => {
    const raw: unknown = row.scan_index;
    if (typeof raw !== 'string' && typeof raw !== 'number') {
      createToast({ message: 'Invalid scan index; not a string or number', variant: 'failure' });
      return;
    }
    const index = typeof raw === 'number' ? raw : Number.parseInt(raw, 10);
    if (Number.isNaN(index)) {
      createToast({ message: 'Invalid scan index', variant: 'failure' });
      return;
    }
    try {
      dispatch(scanSessionActions.selectScanByIndex(index));
    } catch (error) {
      console.error(error);
      createToast({ message: 'Invalid scan index', variant: 'failure' });
    }
  };

  const downloadScan = async (row: ScansTableRow) => {
    const matrix = selectScanSession(store.getState()).uploaded_scan_matrices[Number.parseInt(row.scan_index, 10)];
    let blob: Blob;
    try {
      if (!matrix) throw new Error(`No scan data at position ${row.scan_index}`);
      blob = new DataMatrix(matrix).toBlob();
    } catch (error) {
      console.error('Cannot download scan data', error);
      return;
    }
    await saveScanFile(blob, row.scan_id, createToast);
  };

  // A press handler that stays the same object across updates, so rows that
  // did not change are not drawn again for its sake.
  const latestSelect = useRef(select);
  useLayoutEffect(() => {
    latestSelect.current = select;
  });
  const pressRow = useCallback((row: Row<ScansTableRow>) => latestSelect.current(row.original), []);

  const tagNames = assessment?.tags;
  const row_actions = useMemo<TableRowActionDefinition<ScansTableRow>[] | undefined>(() => {
    if (!Array.isArray(tagNames)) return undefined;
    const actions: TableRowActionDefinition<ScansTableRow>[] = [
      { label: 'Select scan', icon: 'checkmark-circle-outline', action: select },
      { label: 'Download scan data', icon: 'download-outline', action: (row) => void downloadScan(row) },
    ];
    if (tagNames.length > 0) {
      actions.push({
        label: 'Tag as...',
        icon: 'pricetag-outline',
        sub: tagNames.map((tag) => ({
          label: `Tag as ${tag.name}`,
          action: (row: ScansTableRow) => {
            if (typeof row.scan_id !== 'string') {
              createToast({ message: `Invalid scan ID for tagging: ${String(row.scan_id)}`, variant: 'failure' });
              return;
            }
            dispatch(scanSessionActions.addTagToScan({ scan_id: row.scan_id, tag: tag.name }));
          },
        })),
      });
    }
    return actions;
    // The actions read the store when chosen; only the tag list changes them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tagNames]);

  const columns = useMemo(() => withActionsAfterNumber(row_actions), [row_actions]);

  const box = useRef<HTMLDivElement>(null);
  const width = useElementSize(box)?.width;
  const table =
    // A width of 0 is a table not laid out (a hidden tab), not a narrow one.
    width !== undefined && width > 0 && width < MIN_SCANS_TABLE_WIDTH ? (
      <TileNeedsMoreRoom name="scans table" />
    ) : rows.length === 0 ? (
      <div className="flex w-full items-center justify-center rounded-[6px] border border-slate-300 p-4">
        <span className="italic">Scans table is empty; start scanning to populate it</span>
      </div>
    ) : (
      <DataTable
        columns={columns}
        data={rows}
        dataTypeName="Session Scans"
        defaultHiddenColumns={SCANS_TABLE_HIDDEN_COLUMNS}
        onRowPress={pressRow}
        row_actions={row_actions}
        followNewRows
        styles={SCANS_TABLE_STYLES}
      />
    );
  return (
    <div ref={box} className="flex w-full flex-col gap-4">
      <SetAsideScans />
      {table}
    </div>
  );
}
