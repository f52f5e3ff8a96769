import type { Assessment, ScanSession } from '@quorvane/common';
import type { ColumnDef } from '@tanstack/react-table';
import { localDateTime } from '../../utils/localTime';

export interface SessionsTableDataType {
  session_id: string;
  assessment_id: string;
  assessment_type: string;
  created_at: string;
  /** The creation time in milliseconds, for the link to the loader. */
  created_at_ms: number;
}

export function toSessionsTableRows(sessions: ScanSession[] | undefined, assessments: Assessment[] | undefined): SessionsTableDataType[] {
  if (sessions === undefined) return [];
  const titles = new Map((assessments ?? []).map((assessment) => [assessment.assessment_id, assessment.title]));
  // The server answers in no order a reader can follow: newest first, as a history is read.
  const newestFirst = [...sessions].sort((a, b) => b.created_at - a.created_at);
  return newestFirst.map((session) => ({
    session_id: session.session_id,
    assessment_id: session.assessment_id ?? 'N/A',
    assessment_type: (session.assessment_id !== undefined && titles.get(session.assessment_id)) || 'Unknown',
    created_at: localDateTime(session.created_at),
    created_at_ms: session.created_at,
  }));
}

export const sessionsTableColumns: ColumnDef<SessionsTableDataType>[] = [
  { id: 'session_id', header: 'Session ID', accessorKey: 'session_id' },
  { id: 'assessment_id', header: 'Assessment ID', accessorKey: 'assessment_id' },
  { id: 'assessment_type', header: 'Assessment Type', accessorKey: 'assessment_type' },
  // Sorted by the time itself, not by its local text.
  { id: 'created_at', header: 'Session Creation Time', accessorKey: 'created_at', sortingFn: (a, b) => a.original.created_at_ms - b.original.created_at_ms },
];

export const SESSIONS_TABLE_HIDDEN_COLUMNS = ['session_id', 'assessment_id'];

export function loadScanSessionHref(
  row: SessionsTableDataType,
  patient: { clinic_id: string; patient_id: string; patient_name?: string; patient_sex?: string },
): string {
  const entries: [string, string][] = [
    ['clinic_id', patient.clinic_id],
    ['patient_id', patient.patient_id],
    ['session_id', row.session_id],
    ['session_start_time', String(Math.trunc(row.created_at_ms))],
  ];
  if (patient.patient_name) entries.push(['patient_name', patient.patient_name]);
  if (patient.patient_sex) entries.push(['patient_sex', patient.patient_sex]);
  return `/load_scan_session?${new URLSearchParams(entries).toString()}`;
}
