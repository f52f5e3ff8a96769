import {
  flexRender, getCoreRowModel, useReactTable, type ColumnDef, type Row, type Table as EngineTable,
} from '@tanstack/react-table';
import type { ReactNode } from 'react';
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
            <TableRow
              key={row.id}
              className={cn(
                look.tableBodyRowClassName,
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
                <TableCell key={cell.id} className={look.tableCellClassName}>
                  {flexRender(cell.column.columnDef.cell, cell.getContext())}
                </TableCell>
              ))}
            </TableRow>
          ))
        )}
      </TableBody>
      {footer_children !== undefined && <TableFoot className={look.tableFootClassName}>{footer_children}</TableFoot>}
    </TableElement>
  );
}
