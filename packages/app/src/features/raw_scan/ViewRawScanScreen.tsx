import { DataMatrix } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import useSWR from 'swr';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Alert } from '../../design/feedback/Alert';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery } from '../../design/navigation';
import { RawDataMatrix } from '../../design/visualisation/data_matrix';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { failureMessage } from '../scan_session/reportError';
import { showableScans, unshownReason } from '../../utils/storedRecords';

export const rawScanCacheKey = (clinic_id: string, patient_id: string, scan_id: string) =>
  `/api/scans/clinic/${clinic_id}/patient/${patient_id}/scan/${scan_id}`;

/**
 * Back to where the scan belongs: the patient's overview when both ids are
 * known, the clinic's patients with only the clinic, else the dashboard.
 */
export function rawScanBackHref(clinic_id: string | null, patient_id: string | null): string {
  if (clinic_id !== null && patient_id !== null) return `/patient?${new URLSearchParams({ clinic_id, patient_id })}`;
  if (clinic_id !== null) return `/patients?${new URLSearchParams({ clinic_id })}`;
  return '/dashboard';
}

interface RawScanIds {
  clinic_id: string;
  patient_id: string;
  scan_id: string;
}

function useRawScan(ids: RawScanIds | null) {
  const auth = useAuth();
  const trpc = useTRPC();
  const key = ids !== null && auth.isAuthenticated ? rawScanCacheKey(ids.clinic_id, ids.patient_id, ids.scan_id) : null;
  return useSWR(key, async (): Promise<{ matrix?: DataMatrix }> => {
    if (!trpc.initialized) throw new Error('tRPC client not ready');
    trpc.setAuth(asApiClientSession(auth));
    const scans = await trpc.getClient().scans.query.query({ type: 'exact', scan_id: ids!.scan_id });
    if (scans.length === 0) throw new Error('Scan not found');
    if (scans.length > 1) throw new Error('Multiple scans found with that ID');
    // A scan stored before today's rules is named, not drawn.
    const { rows } = showableScans(scans);
    return rows.length === 1 ? { matrix: new DataMatrix(rows[0].data) } : {};
  });
}

function RawScanDetails({ ids }: { ids: RawScanIds }) {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const { data: read } = useRawScan(ids);
  const dataMatrix = read?.matrix;
  const scan = dataMatrix?.dataMatrix;

  async function predictAge(): Promise<void> {
    if (!trpc.initialized) {
      createToast({ message: 'tRPC client not ready', variant: 'failure' });
      return;
    }
    if (!scan) {
      createToast({ message: 'No scan data available to send', variant: 'failure' });
      return;
    }
    try {
      trpc.setAuth(asApiClientSession(auth));
      const age = await trpc.getClient().inference.bioelectricAge.query({ scan_id: ids.scan_id });
      createToast({ message: `Predicted age: ${String(age)}`, variant: 'success' });
    } catch (error) {
      createToast({ message: failureMessage(error) ?? String(error), variant: 'failure' });
    }
  }

  return (
    <div className="flex flex-col items-center gap-4">
      <div className="flex flex-col gap-1 break-all text-[14px]">
        <p>{`Clinic ID: ${ids.clinic_id}`}</p>
        <p>{`Patient ID: ${ids.patient_id}`}</p>
        <p>{`Scan ID: ${ids.scan_id}`}</p>
      </div>
      <Button variant="solid" colorScheme="primary" label="Run Age Prediction" onPress={predictAge} />
      {read !== undefined && dataMatrix === undefined && (
        <Alert variant="warning" title="This scan could not be shown" message={unshownReason(1, 'scan')} />
      )}
      {dataMatrix && (
        <div className="w-full overflow-x-auto" data-testid="raw-scan-matrix">
          <RawDataMatrix dataMatrix={dataMatrix} />
        </div>
      )}
    </div>
  );
}

/** One stored scan's data matrix, opened from its address. */
export function ViewRawScanScreen() {
  const query = useCurrentQuery();
  const clinic_id = query.get('clinic_id');
  const patient_id = query.get('patient_id');
  const scan_id = query.get('scan_id');
  const ids = clinic_id !== null && patient_id !== null && scan_id !== null ? { clinic_id, patient_id, scan_id } : null;
  return (
    <Page title="View Raw Scan" titleIconName="options" backHref={rawScanBackHref(clinic_id, patient_id)} accountHref="/account">
      {ids && <RawScanDetails ids={ids} />}
    </Page>
  );
}
