import {
  createRow,
  getCoreRowModel,
  getFilteredRowModel,
  getMemoOptions,
  memo,
  type Row,
  type RowData,
  type RowModel,
  type Table,
} from '@tanstack/react-table';

/**
 * The engine's core row model, keeping the row object of every data item
 * that stands where it stood before (same item, same place, same id). The
 * engine's own model makes every row anew whenever the data change, each
 * with a few dozen functions of its own: for a session's thousands of scans
 * that is a long task for every scan that arrives, though only one row is new.
 * Rows with sub-rows are left to the engine's own model.
 */
export function getReusingCoreRowModel<TData extends RowData>(): (table: Table<TData>) => () => RowModel<TData> {
  return (table) => {
    if (table.options.getSubRows) return getCoreRowModel<TData>()(table);
    let previous: Row<TData>[] = [];
    return memo(
      () => [table.options.data],
      (data) => {
        const model: RowModel<TData> = { rows: [], flatRows: [], rowsById: {} };
        for (let i = 0; i < data.length; i++) {
          const original = data[i]!;
          const id = table._getRowId(original, i);
          const kept = previous[i];
          const row = kept && kept.original === original && kept.id === id ? kept : createRow(table, id, original, i, 0);
          model.rows.push(row);
          model.flatRows.push(row);
          model.rowsById[id] = row;
        }
        previous = model.rows;
        return model;
      },
      getMemoOptions(table.options, 'debugTable', 'getRowModel', () => table._autoResetPageIndex()),
    );
  };
}

/**
 * The engine's filtered row model, except that while nothing filters the
 * rows it hands the rows on untouched. The engine's own model gives every row
 * two new empty filter records on each change of the data, even with no
 * filter at all: for a long session that is thousands of objects for every
 * scan that arrives. A row is made with empty records, and once a filter has
 * run, the engine's model clears them all again when it ends.
 */
export function getQuietFilteredRowModel<TData extends RowData>(): (table: Table<TData>) => () => RowModel<TData> {
  return (table) => {
    const engine = getFilteredRowModel<TData>()(table);
    // Whether the rows may still carry a filter's records.
    let filtered = true;
    return memo(
      () => [table.getPreFilteredRowModel(), table.getState().columnFilters, table.getState().globalFilter],
      (rows, columnFilters, globalFilter) => {
        const unfiltered = rows.rows.length === 0 || (!columnFilters?.length && !globalFilter);
        if (unfiltered && !filtered) return rows;
        const model = engine();
        filtered = !unfiltered;
        return model;
      },
      getMemoOptions(table.options, 'debugTable', 'getFilteredRowModel'),
    );
  };
}
