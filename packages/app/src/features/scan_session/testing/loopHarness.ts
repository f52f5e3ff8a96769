import { vi } from 'vitest';
import type { SerializedDataMatrix } from '@quorvane/common';
import { FakeNativeBridge } from '../../../test/fakeNativeBridge';
import { makeStore } from '../../../store/makeStore';
import { SCAN_SESSION_MANAGER_SLICE_NAME, scanSessionActions as A } from '../scanSessionManagerSlice';
import { startSessionControlLoops, stopSessionControlLoops } from '../sessionControlLoops';
import type { ScanSessionApiClient, ScanSessionApiContext } from '../loopTypes';
import { SESSION_A } from './fixtures';

type UploadInput = Parameters<ScanSessionApiClient['scans']['upload']['mutate']>[0];
type TagInput = Parameters<ScanSessionApiClient['scan_tags']['tag_scan']['mutate']>[0];

/** A store, a fake shell, a fake API client and a toast recorder around one set of running loops. */
export function createLoopHarness(ids: Partial<typeof SESSION_A> = SESSION_A) {
  const store = makeStore();
  const bridge = new FakeNativeBridge();
  const restoreBridge = bridge.install();
  const upload = vi.fn<(input: UploadInput) => Promise<unknown>>(async (input) => ({ scan_id: input.scan_id, uploaded_at: Date.now() }));
  const tagScan = vi.fn<(input: TagInput) => Promise<unknown>>(async () => ({}));
  const auth = { isAuthenticated: true };
  const trpc = {
    initialized: true as boolean,
    getClient: (): ScanSessionApiClient => ({ scans: { upload: { mutate: upload } }, scan_tags: { tag_scan: { mutate: tagScan } } }),
    setAuth: vi.fn<(session: typeof auth) => void>(),
  };
  const toasts: { message: string; variant: string; duration?: number }[] = [];
  const errorLog = new Map<number, string>();

  if (ids.session_id) store.dispatch(A.setSessionID(ids.session_id));
  if (ids.patient_id) store.dispatch(A.setPatientID(ids.patient_id));
  if (ids.clinic_id) store.dispatch(A.setClinicID(ids.clinic_id));

  let timers: ReturnType<typeof startSessionControlLoops> | undefined;
  const stopTimers = () => {
    if (timers) stopSessionControlLoops(timers);
    timers = undefined;
  };
  /** Starts the loops as a workspace drawn with `drawnIds` would. */
  const start = (drawnIds: Partial<typeof SESSION_A> = ids) => {
    stopTimers();
    timers = startSessionControlLoops({
      store,
      trpc: trpc as ScanSessionApiContext<typeof auth>,
      auth,
      createToast: (toast) => toasts.push(toast),
      errorLog,
      ...drawnIds,
      control_loop_interval: 1250,
      scan_upload_loop_interval: 2000,
      tag_upload_loop_interval: 2000,
    });
  };

  return {
    store,
    bridge,
    trpc,
    upload,
    tagScan,
    toasts,
    errorLog,
    slice: () => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME],
    /** Every scan the control loop produced, uploaded or still queued. */
    allScanMatrices: () => {
      const state = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
      return [...state.uploaded_scan_matrices, ...state.unuploaded_scan_matrices];
    },
    scanInvocations: () => bridge.invocations.filter((i) => i.command === 'run_kestrin_usb_test').length,
    /** The device answers each scan with `answer()` after `ms` milliseconds. */
    scanAnswers(answer: () => unknown, ms = 0) {
      bridge.handle('run_kestrin_usb_test', () =>
        ms === 0 ? Promise.resolve(answer()) : new Promise((resolve) => setTimeout(() => resolve(answer()), ms)),
      );
    },
    /** The device fails each scan with the shell's plain-string message. */
    scanFails(message: unknown) {
      bridge.handle('run_kestrin_usb_test', () => Promise.reject(message));
    },
    start,
    stopTimers,
    /** Loads another session the way the session loader does. */
    loadSession(next: typeof SESSION_A) {
      store.dispatch(A.reset());
      store.dispatch(A.setClinicID(next.clinic_id));
      store.dispatch(A.setPatientID(next.patient_id));
      store.dispatch(A.setSessionID(next.session_id));
    },
    dispose() {
      stopTimers();
      restoreBridge();
    },
  };
}

export type LoopHarness = ReturnType<typeof createLoopHarness>;
export type { SerializedDataMatrix };
