import { scanSessionSchema, type ScanSession } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useMemo } from 'react';
import useSWR from 'swr';
import { useToast } from '../../contexts/toasts';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { useInAppNavigate } from '../../design/navigation';
import { DataTable } from '../../design/table/DataTable';
import { useAvailableAssessments } from '../../hooks/useAvailableAssessments';
import { checkedList, readableRows } from '../../utils/storedRecords';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { SESSIONS_TABLE_HIDDEN_COLUMNS, loadScanSessionHref, sessionsTableColumns, toSessionsTableRows } from './sessionsTable';

export interface PastSessionsTableProps {
  clinic_id: string;
  patient_id: string;
  patient_name?: string;
  patient_sex?: 'male' | 'female';
}

export function patientSessionsCacheKey(clinic_id: string, patient_id: string): string {
  return `/api/scan_sessions/clinic/${clinic_id}/patient/${patient_id}`;
}

function usePatientSessions(clinic_id: string, patient_id: string) {
  const trpc = useTRPC();
  const auth = useAuth();
  const response = useSWR(auth.isLoading ? null : patientSessionsCacheKey(clinic_id, patient_id), async () => {
    if (!trpc.initialized) throw new Error('tRPC client not ready');
    try {
      trpc.setAuth(asApiClientSession(auth));
    } catch {
      // The call below fails on its own without a session.
    }
    let answer: ScanSession[];
    try {
      answer = await trpc
        .getClient()
        .scan_sessions.list_scan_sessions.query({ patient_id, clinic_id }, { context: { requiredScopes: ['read:scan'] } });
    } catch (error) {
      throw new Error(error instanceof Error ? error.message : String(error));
    }
    return readableRows(scanSessionSchema, answer);
  });
  return checkedList(response);
}

/** The patient's sessions in the clinic; a row opens its session through the loader. */
export function PastSessionsTable({ clinic_id, patient_id, patient_name, patient_sex }: PastSessionsTableProps) {
  const sessions = usePatientSessions(clinic_id, patient_id);
  const assessments = useAvailableAssessments(clinic_id);
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const rows = useMemo(() => toSessionsTableRows(sessions.data, assessments.data), [sessions.data, assessments.data]);
  // Still waiting while either list has neither arrived nor failed (also while the sign-in is being restored).
  const pending = (list: { data?: unknown; error?: unknown }) => list.data === undefined && list.error === undefined;
  const loading = pending(sessions) || pending(assessments);

  const table = (
    <DataTable
      columns={sessionsTableColumns}
      data={rows}
      loading={loading}
      dataTypeName="Past Sessions"
      defaultHiddenColumns={SESSIONS_TABLE_HIDDEN_COLUMNS}
      onRowPress={(row) => {
        const session_id: unknown = row.original.session_id;
        if (typeof session_id !== 'string') {
          createToast({ message: 'Failed to get session ID from row', variant: 'failure' });
          return;
        }
        const found = rows.find((candidate) => candidate.session_id === session_id);
        if (found === undefined) {
          createToast({ message: `Failed to find scan session with ID ${session_id}`, variant: 'failure' });
          return;
        }
        navigate(loadScanSessionHref(found, { clinic_id, patient_id, patient_name, patient_sex }));
      }}
    />
  );
  if (sessions.unreadable === 0) return table;
  return (
    <div className="flex flex-col gap-4">
      <UnshownRecords count={sessions.unreadable} singular="session" plural="sessions" rest="The patient's other sessions are listed below." />
      {table}
    </div>
  );
}
