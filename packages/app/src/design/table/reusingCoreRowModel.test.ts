import { createTable, getFilteredRowModel, type ColumnDef, type TableOptionsResolved } from '@tanstack/react-table';
import { describe, expect, it } from 'vitest';
import { getQuietFilteredRowModel, getReusingCoreRowModel } from './reusingCoreRowModel';

interface Item {
  name: string;
}

const columns: ColumnDef<Item>[] = [{ id: 'name', header: 'Name', accessorKey: 'name' }];

function tableOf(data: Item[], extra: Partial<TableOptionsResolved<Item>> = {}) {
  const options: TableOptionsResolved<Item> = {
    data,
    columns,
    state: {},
    onStateChange: () => {},
    renderFallbackValue: null,
    getCoreRowModel: getReusingCoreRowModel(),
    ...extra,
  };
  const table = createTable(options);
  table.setOptions((previous) => ({ ...previous, state: table.initialState }));
  return {
    table,
    show: (next: Item[]) => table.setOptions((previous) => ({ ...previous, data: next })),
  };
}

describe('the reusing core row model', () => {
  it('makes rows only for items that are new, changed or moved, and keeps every row right', () => {
    const first = Array.from({ length: 4 }, (_, i) => ({ name: `scan ${i + 1}` }));
    const { table, show } = tableOf(first);
    const before = table.getCoreRowModel().rows;
    // A scan arrives and the third is tagged (a new object in its place).
    const next = [first[0]!, first[1]!, { name: 'scan 3 tagged' }, first[3]!, { name: 'scan 5' }];
    show(next);
    const after = table.getCoreRowModel();
    expect(after.rows.map((row) => row.getValue('name'))).toEqual(['scan 1', 'scan 2', 'scan 3 tagged', 'scan 4', 'scan 5']);
    expect(after.rows.map((row, i) => row === before[i])).toEqual([true, true, false, true, false]);
    expect(after.rows.map((row) => [row.id, row.index])).toEqual([['0', 0], ['1', 1], ['2', 2], ['3', 3], ['4', 4]]);
    expect(after.flatRows).toEqual(after.rows);
    expect(after.rowsById['4']).toBe(after.rows[4]);
    // The same items in another order stand in their new places, with their new indexes.
    show([...next].reverse());
    const reversed = table.getCoreRowModel().rows;
    expect(reversed.map((row) => [row.index, row.getValue('name')])).toEqual([[0, 'scan 5'], [1, 'scan 4'], [2, 'scan 3 tagged'], [3, 'scan 2'], [4, 'scan 1']]);
    expect(reversed[2]).toBe(after.rows[2]);
    // Rows named by the item rather than by place follow that id.
    const byName = tableOf(first, { getRowId: (item) => item.name });
    byName.show([{ name: 'scan 0' }, ...first]);
    expect(byName.table.getCoreRowModel().rows.map((row) => row.id)).toEqual(['scan 0', 'scan 1', 'scan 2', 'scan 3', 'scan 4']);
  });

  it('leaves rows with sub-rows to the engine', () => {
    const { table } = tableOf([{ name: 'parent' }], { getSubRows: (item) => (item.name === 'parent' ? [{ name: 'child' }] : undefined) });
    const model = table.getCoreRowModel();
    expect(model.flatRows.map((row) => row.getValue('name'))).toEqual(['parent', 'child']);
  });
});

describe('the quiet filtered row model', () => {
  const items = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `scan ${i + 1}` }));
  const filterRecords = (rows: { columnFilters: object; columnFiltersMeta: object }[]) => rows.map((row) => [row.columnFilters, row.columnFiltersMeta]);

  it('hands a growing list on without new filter records for the rows that were there, and filters as the engine does', () => {
    const first = items(3);
    const { table, show } = tableOf(first, { getFilteredRowModel: getQuietFilteredRowModel(), globalFilterFn: 'includesString' });
    const before = filterRecords(table.getFilteredRowModel().rows);
    show([...first, { name: 'scan 4' }]);
    const after = table.getFilteredRowModel().rows;
    expect(after).toHaveLength(4);
    expect(filterRecords(after).slice(0, 3)).toEqual(before);
    filterRecords(after).slice(0, 3).forEach(([records, meta], i) => {
      expect(records).toBe(before[i]![0]);
      expect(meta).toBe(before[i]![1]);
    });
    // A search filters the rows as the engine's model does, and its records go when it ends.
    const engine = tableOf([...first, { name: 'scan 4' }], { getFilteredRowModel: getFilteredRowModel(), globalFilterFn: 'includesString' });
    for (const search of ['scan 2', '4']) {
      table.setOptions((previous) => ({ ...previous, state: { ...previous.state, globalFilter: search } }));
      engine.table.setOptions((previous) => ({ ...previous, state: { ...previous.state, globalFilter: search } }));
      expect(table.getFilteredRowModel().rows.map((row) => row.id)).toEqual(engine.table.getFilteredRowModel().rows.map((row) => row.id));
    }
    expect(table.getFilteredRowModel().rows.map((row) => row.id)).toEqual(['3']);
    expect(Object.keys(table.getCoreRowModel().rows[3]!.columnFilters)).not.toHaveLength(0);
    table.setOptions((previous) => ({ ...previous, state: { ...previous.state, globalFilter: '' } }));
    const cleared = table.getFilteredRowModel().rows;
    expect(cleared).toHaveLength(4);
    for (const row of cleared) expect([row.columnFilters, row.columnFiltersMeta]).toEqual([{}, {}]);
  });
});
