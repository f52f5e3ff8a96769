import type { RootState } from '../../store/makeStore';
import { SCAN_SESSION_MANAGER_SLICE_NAME } from './scanSessionManagerSlice';
import { scanSessionController } from './scanSessionController';
import { scanSessionScanUploadManager } from './scanSessionScanUploadManager';
import { scanSessionTagUploadManager } from './scanSessionTagUploadManager';
import type { CreateToast, ScanErrorLog, ScanSessionApiContext, ScanSessionDispatch } from './loopTypes';
import { sessionOutagesFor } from './sessionOutages';

export const CONTROL_LOOP_FAILURE_MESSAGE = 'An error occurred in the scan session control loop';
export const SCAN_UPLOAD_LOOP_FAILURE_MESSAGE = 'An error occurred in the scan session upload loop';
export const TAG_UPLOAD_LOOP_FAILURE_MESSAGE = 'An error occurred in the scan session tag upload loop';

export interface SessionControlLoopsOptions<Auth> {
  store: { getState(): RootState; dispatch: ScanSessionDispatch };
  trpc: ScanSessionApiContext<Auth>;
  auth: Auth;
  createToast: CreateToast;
  errorLog: ScanErrorLog;
  /** The ids of the open workspace, as drawn. */
  session_id?: string;
  patient_id?: string;
  clinic_id?: string;
  control_loop_interval: number;
  scan_upload_loop_interval: number;
  tag_upload_loop_interval: number;
}

export interface SessionControlLoopTimers {
  control: ReturnType<typeof setInterval>;
  scanUpload: ReturnType<typeof setInterval>;
  tagUpload: ReturnType<typeof setInterval>;
}

interface UploadsInFlight {
  scan: boolean;
  tag: boolean;
}

// Kept per store rather than per start, so restarted timers (a redrawn or
// reopened workspace) also wait for a call that an earlier set of timers made.
const uploadsInFlight = new WeakMap<object, UploadsInFlight>();

function uploadsInFlightFor(store: object): UploadsInFlight {
  let flags = uploadsInFlight.get(store);
  if (!flags) {
    flags = { scan: false, tag: false };
    uploadsInFlight.set(store, flags);
  }
  return flags;
}

/**
 * Starts the three timers of an open workspace. Each tick reads the slice at
 * that moment. An upload tick does nothing while the previous upload of its
 * loop is still waiting for the server, so a slow answer causes neither a
 * second send nor a false failure toast.
 */
export function startSessionControlLoops<Auth>(options: SessionControlLoopsOptions<Auth>): SessionControlLoopTimers {
  const { store, trpc, auth, createToast, errorLog } = options;
  const slice = () => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
  const inFlight = uploadsInFlightFor(store);
  const outages = sessionOutagesFor(store);

  const controlTick = () => {
    try {
      const state = slice();
      scanSessionController({
        running: state.running_status.running,
        view_session_only: state.view_session_only,
        start_new_scans: state.start_new_scans,
        session_id: state.session_id,
        patient_id: state.patient_id,
        clinic_id: state.clinic_id,
        dispatch: store.dispatch,
        createToast,
        errorLog,
        outages,
      });
    } catch (failure) {
      console.error(CONTROL_LOOP_FAILURE_MESSAGE, failure);
      createToast({ message: CONTROL_LOOP_FAILURE_MESSAGE, variant: 'failure' });
    }
  };

  const scanUploadTick = () => {
    if (inFlight.scan) return;
    const { session_id, patient_id, clinic_id } = options;
    if (!session_id || !patient_id || !clinic_id) {
      console.error(new Error("Missing clinic, patient, or session ID; can't upload scan"));
      return;
    }
    const state = slice();
    const sending = state.unuploaded_scan_refs.some((ref) => ref.uploaded !== true);
    inFlight.scan = true;
    scanSessionScanUploadManager({
      unuploaded_scan_refs: state.unuploaded_scan_refs,
      unuploaded_scan_matrices: state.unuploaded_scan_matrices,
      session_id,
      patient_id,
      clinic_id,
      dispatch: store.dispatch,
      trpc,
      auth,
      createToast,
    })
      .then(() => {
        if (sending) outages.serverAnswered();
      })
      .catch((failure: unknown) => {
        console.error(SCAN_UPLOAD_LOOP_FAILURE_MESSAGE, failure);
        // Told when the outage begins; while it lasts the workspace's status line says what waits.
        if (outages.serverUnanswered('scans')) createToast({ message: SCAN_UPLOAD_LOOP_FAILURE_MESSAGE, variant: 'failure' });
      })
      .finally(() => {
        inFlight.scan = false;
      });
  };

  const tagUploadTick = () => {
    if (inFlight.tag) return;
    inFlight.tag = true;
    scanSessionTagUploadManager({
      unuploaded_tags: slice().unuploaded_tags,
      dispatch: store.dispatch,
      createToast,
      trpc,
      auth,
      outages,
    })
      .catch((failure: unknown) => {
        console.error(TAG_UPLOAD_LOOP_FAILURE_MESSAGE, failure);
        createToast({ message: TAG_UPLOAD_LOOP_FAILURE_MESSAGE, variant: 'failure' });
      })
      .finally(() => {
        inFlight.tag = false;
      });
  };

  return {
    control: setInterval(controlTick, options.control_loop_interval),
    scanUpload: setInterval(scanUploadTick, options.scan_upload_loop_interval),
    tagUpload: setInterval(tagUploadTick, options.tag_upload_loop_interval),
  };
}

export function stopSessionControlLoops(timers: SessionControlLoopTimers): void {
  clearInterval(timers.control);
  clearInterval(timers.scanUpload);
  clearInterval(timers.tagUpload);
}
