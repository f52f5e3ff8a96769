import type { Column, FilterFn, Row } from '@tanstack/react-table';

/**
 * A column is searched when it reads a value from the row and that value, in
 * the first row of the data, is a text or a number.
 */
export function isSearchableColumn<TData>(column: Column<TData, unknown>, data: readonly TData[]): boolean {
  if (!column.accessorFn || data.length === 0) return false;
  const value = column.accessorFn(data[0], 0);
  return typeof value === 'string' || typeof value === 'number';
}

export const rowContainsSearch: FilterFn<unknown> = (row: Row<unknown>, columnId: string, search: unknown) => {
  const needle = String(search ?? '').toLowerCase();
  if (needle === '') return true;
  return String(row.getValue(columnId)).toLowerCase().includes(needle);
};
