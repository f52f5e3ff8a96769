import { scanSessionActions } from './scanSessionManagerSlice';
import { failureMessage, reportError } from './reportError';
import type { ScanUploadLoopInput } from './loopTypes';
import { UPLOAD_CALL_TIME_LIMIT_MS, refusalReason, withTimeLimit } from './uploadFailures';

export const scanRefusedMessage = (reason: string) => `The server refused a scan; it was set aside: ${reason}`;

/**
 * One tick of the scan upload loop: sends the oldest queued scan. The scan id
 * was made by the client when the scan completed and goes with every attempt,
 * so the server recognises a repeat and answers that it "already exists".
 * A scan the server refuses for good is set aside, so it holds up no other
 * scan; a call without an answer counts as failed after a time limit.
 */
export async function scanSessionScanUploadManager<Auth>(input: ScanUploadLoopInput<Auth>): Promise<void> {
  const position = input.unuploaded_scan_refs.findIndex((ref) => ref.uploaded !== true);
  if (position < 0) return;
  const ref = input.unuploaded_scan_refs[position];
  const matrix = input.unuploaded_scan_matrices[position];
  if (!ref || !matrix) throw new Error('Scan reference or matrix missing');

  // A scan is filed under the ids it was taken for, never under a session
  // that was opened while it ran or waited.
  const patient_id = ref.taken_for?.patient_id ?? input.patient_id;
  const session_id = ref.taken_for?.session_id ?? input.session_id;
  const clinic_id = ref.taken_for?.clinic_id ?? input.clinic_id;
  if (!patient_id) throw new Error("Patient ID not set; can't upload scan");
  if (!session_id) throw new Error("Session ID not set; can't upload scan");
  if (!clinic_id) throw new Error("Clinic ID not set; can't upload scan");

  const { trpc } = input;
  if (!trpc.initialized) throw new Error("tRPC not initialized; can't upload scan");
  trpc.setAuth(input.auth);

  try {
    await withTimeLimit(
      trpc.getClient().scans.upload.mutate({
        data: matrix,
        patient_id,
        scan_id: ref.scan_id,
        session_id,
        clinic_id,
        // When the scan was taken, not when it reaches the server: a scan that
        // waited out an outage keeps its place and time in the session.
        measurement_time: ref.scan_finish_time,
      }),
      UPLOAD_CALL_TIME_LIMIT_MS,
      `The upload of scan ${ref.scan_id}`,
    );
    input.dispatch(scanSessionActions.setScanUploaded(ref.scan_id));
  } catch (failure) {
    reportError(failure);
    console.error(`Failed to upload scan ${ref.scan_id}`, failure);
    if (failureMessage(failure)?.toLowerCase().includes('already exists')) {
      input.dispatch(scanSessionActions.setScanUploaded(ref.scan_id));
      return;
    }
    const reason = refusalReason(failure);
    if (reason !== undefined) {
      input.dispatch(scanSessionActions.setScanRefused({ scan_id: ref.scan_id, reason }));
      input.createToast?.({ message: scanRefusedMessage(reason), variant: 'failure' });
      return;
    }
    throw new Error(`Failed to upload scan with id ${ref.scan_id}`);
  }
}
