import {
  flexRender, getCoreRowModel, useReactTable, type ColumnDef, type Row, type Table as EngineTable,
} from '@tanstack/react-table';
import { memo, type ReactNode } from 'react';
import { cn } from '../../utils/cn';
import {
  TableBody, TableCell, TableElement, TableFoot, TableHead, TableHeaderCell, TableRow,
} from './table-elements';

export interface DataTableStyleProps {
  containerClassName: string;
  tableHeadClassName: string;
  tableHeadRowClassName: string;
  tableColumnHeaderClassName: string;
  tableBodyClassName: string;
  tableBodyRowClassName: string;
  tableCellClassName: string;
  tableFootClassName: string;
}

// A slot the caller fills replaces its default entirely.
const DEFAULT_STYLES: DataTableStyleProps = {
  containerClassName: 'p-2',
  tableHeadClassName: 'bg-[#F3F4F6]',
  tableHeadRowClassName: '',
  tableColumnHeaderClassName: 'px-4 py-2 text-left font-bold',
  tableBodyClassName: '',
  // A table row's height is already its least height; min-height would be ignored.
  tableBodyRowClassName: 'h-[24px] hover:bg-[#F9FAFB]',
  tableCellClassName: 'px-4 py-2',
  tableFootClassName: '',
};

interface TableCommonProps<TData> {
  styles?: Partial<DataTableStyleProps>;
  onRowPress?: (row: Row<TData>) => void;
  footer_children?: ReactNode;
}

export type TableProps<TData> = TableCommonProps<TData> &
  ({ table: EngineTable<TData> } | { data: TData[]; columns: ColumnDef<TData, any>[] }); // eslint-disable-line @typescript-eslint/no-explicit-any

export function Table<TData>(props: TableProps<TData>) {
  if ('table' in props) return <EngineTableView {...props} />;
  return <PlainTable {...props} />;
}

function PlainTable<TData>({ data, columns, ...rest }: TableCommonProps<TData> & { data: TData[]; columns: ColumnDef<TData, any>[] }) { // eslint-disable-line @typescript-eslint/no-explicit-any
  const table = useReactTable({ data, columns, getCoreRowModel: getCoreRowModel() });
  return <EngineTableView table={table} {...rest} />;
}

function EngineTableView<TData>({ table, styles, onRowPress, footer_children }: TableCommonProps<TData> & { table: EngineTable<TData> }) {
  const look = { ...DEFAULT_STYLES, ...styles };
  const visibleColumns = table.getVisibleLeafColumns();
  if (visibleColumns.length === 0) {
    return (
      <div className={look.containerClassName}>
        <span className="block text-center">No columns to display in table!</span>
      </div>
    );
  }
  const rows = table.getRowModel().rows;
  const visibleCellsKey = visibleColumns.map((column) => column.id).join('\u0000');
  const columnDefs = table.options.columns;
  return (
    <TableElement className={look.containerClassName}>
      <TableHead className={look.tableHeadClassName}>
        {table.getHeaderGroups().map((group) => (
          <TableRow key={group.id} className={look.tableHeadRowClassName}>
            {group.headers.map((header) => (
              <TableHeaderCell key={header.id} colSpan={header.colSpan} className={look.tableColumnHeaderClassName}>
                {header.isPlaceholder ? null : flexRender(header.column.columnDef.header, header.getContext())}
              </TableHeaderCell>
            ))}
          </TableRow>
        ))}
      </TableHead>
      <TableBody className={look.tableBodyClassName}>
        {rows.length === 0 ? (
          <TableRow>
            <TableCell colSpan={visibleColumns.length} className="h-[96px] text-center">
              No results.
            </TableCell>
          </TableRow>
        ) : (
          rows.map((row) => (
            <BodyRow
              key={row.id}
              row={row}
              item={row.original}
              cellsKey={visibleCellsKey}
              columns={columnDefs}
              className={look.tableBodyRowClassName}
              cellClassName={look.tableCellClassName}
              onRowPress={onRowPress}
            />
          ))
        )}
      </TableBody>
      {footer_children !== undefined && <TableFoot className={look.tableFootClassName}>{footer_children}</TableFoot>}
    </TableElement>
  );
}

interface BodyRowProps<TData> {
  row: Row<TData>;
  /** The row's data item: a row is drawn again only when it, its cells or its look change. */
  item: TData;
  cellsKey: string;
  columns: unknown;
  className: string;
  cellClassName: string;
  onRowPress?: (row: Row<TData>) => void;
}

// The engine makes new row objects whenever the data change (a scan arrives);
// the rows whose data item, columns and look are the same draw nothing new.
// The row object is left out of the comparison: its handlers and cells read
// only its data item and the columns, which are compared.
const BodyRow = memo(
  function BodyRow<TData>({ row, className, cellClassName, onRowPress }: BodyRowProps<TData>) {
    return (
      <TableRow
        className={cn(
          className,
          onRowPress && 'cursor-pointer focus-visible:outline focus-visible:outline-2 focus-visible:outline-[rgba(59,130,246,0.5)]',
        )}
        onClick={onRowPress ? () => onRowPress(row) : undefined}
        // A row that opens something is reached by Tab and opened by Enter or
        // Space, like a link; keys meant for a control inside the row stay there.
        tabIndex={onRowPress ? 0 : undefined}
        onKeyDown={
          onRowPress
            ? (event) => {
                if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
                event.preventDefault();
                onRowPress(row);
              }
            : undefined
        }
      >
        {row.getVisibleCells().map((cell) => (
          <TableCell key={cell.id} className={cellClassName}>
            {flexRender(cell.column.columnDef.cell, cell.getContext())}
          </TableCell>
        ))}
      </TableRow>
    );
  },
  (before, after) =>
    before.item === after.item &&
    before.row.id === after.row.id &&
    before.cellsKey === after.cellsKey &&
    before.columns === after.columns &&
    before.className === after.className &&
    before.cellClassName === after.cellClassName &&
    before.onRowPress === after.onRowPress,
) as <TData>(props: BodyRowProps<TData>) => ReactNode;
