import type { ColumnDef } from '@tanstack/react-table';
import type { ScanSessionManagerScanRef } from '../scanSessionManagerSlice';

export interface ScansTableRow {
  scan_index: string;
  scan_number: string;
  scan_id: string;
  tags: string;
  scan_finish_time: string;
  uploaded: string;
}

export const SCANS_TABLE_HIDDEN_COLUMNS = ['scan_index', 'scan_id'];

// One formatter for every row: a thousand calls of toLocaleTimeString each build their own.
const timeOfDay = new Intl.DateTimeFormat(undefined, { hour: 'numeric', minute: 'numeric', second: 'numeric' });

export const formatTimeOfDay = (time: number): string => timeOfDay.format(time);

export function toScansTableRow(ref: ScanSessionManagerScanRef): ScansTableRow {
  return {
    scan_index: String(ref.scan_index),
    scan_number: String(ref.scan_index + 1),
    scan_id: ref.scan_id,
    tags: Array.isArray(ref.tags) ? ref.tags.join(', ') : 'None',
    scan_finish_time: timeOfDay.format(ref.scan_finish_time),
    uploaded: ref.uploaded ? 'Yes' : 'No',
  };
}

const column = (id: keyof ScansTableRow, header: string): ColumnDef<ScansTableRow> => ({ id, header, accessorKey: id });

export const scansTableColumns: ColumnDef<ScansTableRow>[] = [
  column('scan_index', 'Scan Index'),
  column('scan_number', 'Scan #'),
  column('scan_id', 'Scan ID'),
  column('tags', 'Tags'),
  column('scan_finish_time', 'Finish Time'),
  column('uploaded', 'Uploaded?'),
];
