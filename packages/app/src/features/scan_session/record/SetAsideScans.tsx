import { DataMatrix } from '@quorvane/common';
import { Button } from '../../../design/button/Button';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch, useAppStore } from '../../../store/hooks';
import { formatTimeOfDay } from './scansTableRows';
import { saveScanFile } from '../saveScanFile';
import { selectScanSession, useRefusedScanRefs, useSessionID } from '../scanSessionAccessors';
import { scanSessionActions, type RefusedScanRef } from '../scanSessionManagerSlice';

/**
 * Scans of the open session the server refused for good. They are out of the
 * upload queue so they hold up no other scan, but they are the patient's
 * scans: each stays listed with the server's reason until it is on the
 * server, and the user can save it to a file or send it again. A scan of
 * another session (one kept on this computer by an earlier run and refused
 * at sign-in) is listed only in its own session.
 */
export function SetAsideScans() {
  const session_id = useSessionID();
  const refs = useRefusedScanRefs().filter((ref) => ref.taken_for?.session_id === undefined || ref.taken_for.session_id === session_id);
  const dispatch = useAppDispatch();
  const store = useAppStore();
  const { createToast } = useToast();
  if (refs.length === 0) return null;

  const download = async (ref: RefusedScanRef) => {
    const state = selectScanSession(store.getState());
    const at = state.refused_scan_refs.findIndex((listed) => listed.scan_id === ref.scan_id);
    let blob: Blob;
    try {
      const matrix = state.refused_scan_matrices[at];
      if (!matrix) throw new Error(`No scan data for scan ${ref.scan_id}`);
      blob = new DataMatrix(matrix).toBlob();
    } catch (error) {
      console.error('Cannot download scan data', error);
      return;
    }
    if (await saveScanFile(blob, ref.scan_id, createToast)) {
      try {
        dispatch(scanSessionActions.setRefusedScanSaved(ref.scan_id));
      } catch (error) {
        // Sent again and accepted while the file was written: nothing to note.
        console.error(error);
      }
    }
  };

  const retry = (ref: RefusedScanRef) => {
    try {
      dispatch(scanSessionActions.retryRefusedScan(ref.scan_id));
    } catch (error) {
      console.error(error);
    }
  };

  return (
    <section aria-labelledby="set-aside-scans-heading" className="flex w-full flex-col gap-2 rounded-[6px] border border-negative p-3">
      <h3 id="set-aside-scans-heading" className="font-bold">
        Scans set aside ({refs.length})
      </h3>
      <p className="text-sm">The server refused these scans. They are kept here until they are uploaded; download or retry each one.</p>
      <ul className="flex flex-col gap-2">
        {refs.map((ref) => (
          <li key={ref.scan_id} className="flex flex-row flex-wrap items-center gap-x-4 gap-y-2 border-t border-slate-300 pt-2">
            <div className="flex min-w-0 flex-1 flex-col">
              <span>
                {ref.taken_for?.patient_name !== undefined ? `Scan of ${ref.taken_for.patient_name} taken at ` : 'Scan taken at '}
                {formatTimeOfDay(ref.scan_finish_time)}
                {ref.refusal.saved_at !== undefined && <span className="italic"> (saved to a file)</span>}
              </span>
              <span className="break-words text-sm text-negative">{ref.refusal.reason}</span>
            </div>
            <div className="flex flex-row gap-2">
              <Button variant="solid" colorScheme="primary" icon="reload" label="Retry upload" onPress={() => retry(ref)} />
              <Button
                variant="outline"
                colorScheme="primary"
                icon="download-outline"
                label="Download scan data"
                onPress={() => download(ref)}
              />
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
