import {
  getPaginationRowModel, getSortedRowModel, useReactTable,
  type ColumnDef, type PaginationState, type Row, type SortingState, type Table as EngineTable, type VisibilityState,
} from '@tanstack/react-table';
import { dequal } from 'dequal';
import { useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../button/Button';
import { Skeleton } from '../feedback/Skeleton';
import { Select, type SelectSelection } from '../inputs/Select';
import { TextInput } from '../inputs/TextInput';
import { DataTableContextProvider, SearchContextProvider, useDataTableContext, useRequiredSearchContext } from './contexts';
import { RowActionsMenu, type TableRowActionDefinition } from './RowActionsMenu';
import { getQuietFilteredRowModel, getReusingCoreRowModel } from './reusingCoreRowModel';
import { isSearchableColumn, rowContainsSearch } from './search';
import { Table, type DataTableStyleProps } from './Table';

export const DATA_TABLE_PAGE_SIZE = 10;

export type AddRowButtonProps =
  | { type: 'link'; href: string; text: string; icon?: string }
  | { type: 'button'; onPress: () => unknown; text: string; icon?: string; opensDialog?: boolean };

export interface DataTableProps<TData> {
  columns: ColumnDef<TData, any>[]; // eslint-disable-line @typescript-eslint/no-explicit-any
  data: TData[];
  loading?: boolean;
  dataTypeName?: string;
  defaultHiddenColumns?: string[];
  onRowPress?: (row: Row<TData>) => void;
  row_actions?: TableRowActionDefinition<TData>[];
  add_row_button?: AddRowButtonProps;
  /**
   * For a list that grows while it is read (a session's scans): a change of
   * the rows keeps the page, and a reader on the last page follows the rows
   * that arrive onto the new last page.
   */
  followNewRows?: boolean;
  styles?: Partial<DataTableStyleProps>;
}

export function DataTable<TData>(props: DataTableProps<TData>) {
  if (props.loading) {
    return <Skeleton grow className="min-h-[30vh] w-full" />;
  }
  return <LoadedDataTable {...props} />;
}

function useTableColumns<TData>(columns: DataTableProps<TData>['columns'], rowActions?: TableRowActionDefinition<TData>[]) {
  return useMemo(() => {
    for (const column of columns) {
      if (typeof column.id !== 'string') {
        console.error('Column does not have an ID: ', column);
        throw new Error('Column does not have an ID!');
      }
    }
    if (!rowActions || columns.some((column) => column.id === 'actions')) return columns;
    const actionsColumn: ColumnDef<TData> = {
      id: 'actions',
      header: 'Actions',
      enableSorting: false,
      cell: ({ row }) => <RowActionsMenu actions={rowActions} item={row.original} />,
    };
    return [...columns, actionsColumn];
  }, [columns, rowActions]);
}

const reusingCoreRowModel = getReusingCoreRowModel<any>(); // eslint-disable-line @typescript-eslint/no-explicit-any

function LoadedDataTable<TData>({
  columns, data, dataTypeName, defaultHiddenColumns, onRowPress, row_actions, add_row_button, followNewRows = false, styles,
}: DataTableProps<TData>) {
  const allColumns = useTableColumns(columns, row_actions);
  const [search, setSearch] = useState('');
  const deferredSearch = useDeferredValue(search);
  const [columnVisibility, setColumnVisibility] = useState<VisibilityState>(() =>
    Object.fromEntries((defaultHiddenColumns ?? []).map((id) => [id, false])),
  );
  const [sorting, setSorting] = useState<SortingState>([]);
  const [pagination, setPagination] = useState<PaginationState>({ pageIndex: 0, pageSize: DATA_TABLE_PAGE_SIZE });

  // Back to the first page when the rows or the search really change. A
  // revalidation that brings the same rows (a new array with equal content)
  // keeps the page the user is reading.
  const shownData = useRef(data);
  const shownSearch = useRef(deferredSearch);
  // The number of pages the reader last saw, to tell whether they were on the last one.
  const shownPageCount = useRef(0);
  const pageRef = useRef(pagination.pageIndex);
  pageRef.current = pagination.pageIndex;
  // Set after `table` exists; read only in the effect below, after drawing.
  const pageCountNow = useRef<() => number>(() => 0);
  useEffect(() => {
    const searchChanged = shownSearch.current !== deferredSearch;
    const dataChanged = shownData.current !== data && (followNewRows || !dequal(shownData.current, data));
    shownData.current = data;
    shownSearch.current = deferredSearch;
    if (searchChanged || (dataChanged && !followNewRows)) {
      setPagination((page) => ({ ...page, pageIndex: 0 }));
    } else if (dataChanged) {
      const lastPage = Math.max(0, pageCountNow.current() - 1);
      const wasOnLastPage = pageRef.current >= shownPageCount.current - 1;
      if (wasOnLastPage || pageRef.current > lastPage) setPagination((page) => ({ ...page, pageIndex: lastPage }));
    }
  }, [data, deferredSearch, followNewRows]);

  const table = useReactTable({
    data,
    columns: allColumns,
    state: { columnVisibility, sorting, globalFilter: deferredSearch, pagination },
    onColumnVisibilityChange: setColumnVisibility,
    onSortingChange: setSorting,
    onPaginationChange: setPagination,
    globalFilterFn: rowContainsSearch as never,
    getColumnCanGlobalFilter: (column) => isSearchableColumn(column, data),
    autoResetPageIndex: false,
    enableRowSelection: false,
    // A growing list (a session's scans) makes a row object only for the items that are new.
    getCoreRowModel: reusingCoreRowModel,
    getFilteredRowModel: getQuietFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
    getPaginationRowModel: getPaginationRowModel(),
  });
  pageCountNow.current = () => table.getPageCount();
  useEffect(() => {
    shownPageCount.current = table.getPageCount();
  });

  return (
    <DataTableContextProvider table={table}>
      <SearchContextProvider value={{ search, setSearch }}>
        <div className="flex flex-grow flex-col gap-4">
          <div className="flex flex-row flex-wrap items-center justify-between gap-4">
            <SearchTableInput dataTypeName={dataTypeName} />
            <ColumnVisibilitySelect dataTypeName={dataTypeName} />
            {add_row_button && <AddRowButton {...add_row_button} />}
          </div>
          <Table table={table} styles={styles} onRowPress={onRowPress} />
          <PaginationRow table={table} />
        </div>
      </SearchContextProvider>
    </DataTableContextProvider>
  );
}

const withTypeName = (base: string, dataTypeName?: string) => (dataTypeName ? `${base}-${dataTypeName}` : base);

export function SearchTableInput({ dataTypeName }: { dataTypeName?: string }) {
  const { setSearch } = useRequiredSearchContext();
  return (
    <TextInput
      id={withTypeName('data-table-search', dataTypeName)}
      placeholder={`Search ${dataTypeName ?? 'Rows'}`}
      iconLeft="search"
      inputMode="search"
      onChangeText={setSearch}
    />
  );
}

/**
 * The visibility map after a change of the visibility choice: the chosen
 * columns are shown and the others hidden, except a column that cannot be
 * hidden, which is not offered in the choice and so always stays shown.
 */
export function visibilityFromChoice(
  columns: readonly { id: string; columnDef: { enableHiding?: boolean } }[],
  selection: SelectSelection,
): VisibilityState {
  if (!Array.isArray(selection)) throw new Error('Expected an array of selected values');
  return Object.fromEntries(
    columns.map((column) => [column.id, column.columnDef.enableHiding === false || selection.includes(column.id)]),
  );
}

function ColumnVisibilitySelect({ dataTypeName }: { dataTypeName?: string }) {
  const table = useDataTableContext().getTable();
  const hideable = table.getAllLeafColumns().filter((column) => column.columnDef.enableHiding !== false);
  const [initiallyVisible] = useState(() => hideable.filter((column) => column.getIsVisible()).map((column) => column.id));
  const options = hideable.map((column) => ({
    value: column.id,
    label: typeof column.columnDef.header === 'string' ? column.columnDef.header : column.id,
  }));
  const choose = (selection: SelectSelection) => table.setColumnVisibility(visibilityFromChoice(table.getAllLeafColumns(), selection));
  return (
    <Select
      id={withTypeName('select-visible-columns', dataTypeName)}
      multiple
      options={options}
      defaultValue={initiallyVisible}
      constantPreviewText="Select visible table columns"
      onSelect={choose}
    />
  );
}

function AddRowButton(props: AddRowButtonProps) {
  const icon = props.icon ?? 'add';
  return props.type === 'link' ? (
    <Button variant="solid" colorScheme="primary" icon={icon} label={props.text} href={props.href} />
  ) : (
    <Button variant="solid" colorScheme="primary" icon={icon} label={props.text} onPress={props.onPress} aria-haspopup={props.opensDialog ? 'dialog' : undefined} />
  );
}

function PaginationRow<TData>({ table }: { table: EngineTable<TData> }) {
  const pageCount = table.getPageCount();
  const { pageIndex } = table.getState().pagination;
  const indicator = pageCount === 0 || Number.isNaN(pageCount) ? 'No rows to display' : `Page ${pageIndex + 1} of ${pageCount}`;
  return (
    <div className="flex flex-row flex-wrap items-center justify-start gap-4 sm:justify-evenly">
      <span data-testid="table-page-indicator">{indicator}</span>
      <Button variant="outline" colorScheme="tertiary" icon="chevron-back" aria-label="Previous page" disabled={!table.getCanPreviousPage()} onPress={() => table.previousPage()} />
      <Button variant="outline" colorScheme="tertiary" icon="chevron-forward" aria-label="Next page" disabled={!table.getCanNextPage()} onPress={() => table.nextPage()} />
    </div>
  );
}
