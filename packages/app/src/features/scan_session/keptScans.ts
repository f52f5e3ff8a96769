import { z } from 'zod';
import type { SerializedDataMatrix } from '@quorvane/common';
import { invokeNative } from '../../native/bridge';
import { NativeCommand } from '../../native/shellApi';
import { failureMessage, reportError } from './reportError';
import type { CreateToast, ScanSessionApiContext, ScanSessionDispatch } from './loopTypes';
import {
  SCAN_SESSION_MANAGER_SLICE_NAME,
  scanSessionActions,
  type ScanSessionManagerScanRef,
  type ScanSessionManagerState,
} from './scanSessionManagerSlice';
import { scanRefusedMessage } from './scanSessionScanUploadManager';
import { UPLOAD_CALL_TIME_LIMIT_MS, refusalReason, withTimeLimit } from './uploadFailures';

// A scan the patient sat for exists, until the server has it, only in this
// page's memory; a closed window or a web process that dies would lose it.
// So every scan waiting for the server, and every scan the server set aside
// that the user has not saved, is also kept by the shell in the application's
// data folder (one file per scan, written whole or not at all), and forgotten
// once it is on the server or saved. After the next sign-in, the scans an
// earlier run left there are sent under their own ids, so the server stores
// each once.

const uuid = z.string().uuid();

/** What is kept of one scan: everything its upload needs. */
export const keptScanSchema = z.object({
  scan_id: uuid,
  session_id: uuid,
  patient_id: uuid,
  clinic_id: uuid,
  measurement_time: z.number().int().nonnegative(),
  data: z.object({ matrix: z.array(z.unknown()), measurement_settings: z.record(z.string(), z.unknown()) }).passthrough(),
});
export type KeptScan = z.infer<typeof keptScanSchema>;

type ScanStore = {
  getState(): { [SCAN_SESSION_MANAGER_SLICE_NAME]: ScanSessionManagerState };
  subscribe(listener: () => void): () => void;
};

/** The scans of the slice that must survive the page, by id. */
function scansToKeep(state: ScanSessionManagerState): Map<string, KeptScan> {
  const kept = new Map<string, KeptScan>();
  const add = (ref: ScanSessionManagerScanRef, data: SerializedDataMatrix | undefined) => {
    const owner = ref.taken_for;
    // A scan taken with no session open cannot be filed anywhere.
    if (!data || !owner?.session_id || !owner.patient_id || !owner.clinic_id) return;
    kept.set(ref.scan_id, {
      scan_id: ref.scan_id,
      session_id: owner.session_id,
      patient_id: owner.patient_id,
      clinic_id: owner.clinic_id,
      measurement_time: ref.scan_finish_time,
      data: data as KeptScan['data'],
    });
  };
  state.unuploaded_scan_refs.forEach((ref, i) => add(ref, state.unuploaded_scan_matrices[i]));
  state.refused_scan_refs.forEach((ref, i) => {
    if (ref.refusal.saved_at === undefined) add(ref, state.refused_scan_matrices[i]);
  });
  return kept;
}

export interface KeptScansFolder {
  keep(scan: KeptScan): Promise<unknown>;
  forget(scan_id: string): Promise<unknown>;
  list(): Promise<unknown>;
}

/** The shell's folder of kept scans. */
export const shellKeptScansFolder: KeptScansFolder = {
  keep: (scan) => invokeNative(NativeCommand.keepUnsentScan, { scan_id: scan.scan_id, record: JSON.stringify(scan) }),
  forget: (scan_id) => invokeNative(NativeCommand.forgetUnsentScan, { scan_id }),
  list: () => invokeNative(NativeCommand.listUnsentScans),
};

/**
 * Keeps the slice's unsent scans in the folder as they come and go. Writes of
 * one scan happen in order, so a scan uploaded while it was being written is
 * still forgotten after. Returns the end of the watch.
 */
export function keepUnsentScans(store: ScanStore, folder: KeptScansFolder = shellKeptScansFolder): () => void {
  let kept = new Set<string>();
  const pending = new Map<string, Promise<unknown>>();
  const inOrder = (scan_id: string, write: () => Promise<unknown>) => {
    const next = (pending.get(scan_id) ?? Promise.resolve())
      .then(write)
      .catch((failure: unknown) => {
        reportError(failure);
        console.error(`Could not keep or forget scan ${scan_id} on this computer`, failure);
      });
    pending.set(scan_id, next);
    void next.finally(() => {
      if (pending.get(scan_id) === next) pending.delete(scan_id);
    });
  };

  let lastRefs: unknown[] = [];
  const update = () => {
    const state = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
    // Only a change of the lists can change what is kept; progress reports and
    // the like come many times a second.
    const refs = [state.unuploaded_scan_refs, state.unuploaded_scan_matrices, state.refused_scan_refs, state.refused_scan_matrices];
    if (refs.every((list, i) => list === lastRefs[i])) return;
    lastRefs = refs;
    const wanted = scansToKeep(state);
    for (const [scan_id, scan] of wanted) if (!kept.has(scan_id)) inOrder(scan_id, () => folder.keep(scan));
    for (const scan_id of kept) if (!wanted.has(scan_id)) inOrder(scan_id, () => folder.forget(scan_id));
    kept = new Set(wanted.keys());
  };
  update();
  return store.subscribe(update);
}

/** The scans an earlier run left in the folder; records that cannot be read are left alone. */
async function readKeptScans(folder: KeptScansFolder): Promise<KeptScan[]> {
  const texts = await folder.list();
  if (!Array.isArray(texts)) return [];
  const scans: KeptScan[] = [];
  for (const text of texts) {
    try {
      const scan = keptScanSchema.safeParse(JSON.parse(String(text)));
      if (scan.success) scans.push(scan.data);
      else console.error('A kept scan could not be read', scan.error.issues);
    } catch (failure) {
      console.error('A kept scan could not be read', failure);
    }
  }
  // In the order taken, as the session's own loop would have sent them.
  return scans.sort((a, b) => a.measurement_time - b.measurement_time);
}

export interface SendKeptScansInput<Auth> {
  store: ScanStore & { dispatch: ScanSessionDispatch };
  trpc: ScanSessionApiContext<Auth>;
  auth: Auth;
  createToast?: CreateToast;
  folder?: KeptScansFolder;
}

export const keptScansSentMessage = (n: number) =>
  `${n} ${n === 1 ? 'scan' : 'scans'} kept on this computer from an earlier run ${n === 1 ? 'was' : 'were'} uploaded`;

/**
 * Sends the scans an earlier run kept, each under its own id: one the server
 * already has answers "already exists" and counts as sent. A scan the server
 * refuses for good is set aside with the session's other set-aside scans; one
 * that fails otherwise stays kept for the next try. Scans this page holds
 * itself are left to its upload loop. Answers how many are still unsent.
 */
export async function sendKeptScans<Auth>(input: SendKeptScansInput<Auth>): Promise<number> {
  const folder = input.folder ?? shellKeptScansFolder;
  const { trpc, store } = input;
  if (!trpc.initialized) return -1;
  const scans = await readKeptScans(folder);
  let sent = 0;
  let left = 0;
  for (const scan of scans) {
    const state = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
    const own = (ref: { scan_id: string }) => ref.scan_id === scan.scan_id;
    if (state.unuploaded_scan_refs.some(own) || state.refused_scan_refs.some(own)) continue;
    trpc.setAuth(input.auth);
    try {
      await withTimeLimit(
        trpc.getClient().scans.upload.mutate({ ...scan, data: scan.data as SerializedDataMatrix }),
        UPLOAD_CALL_TIME_LIMIT_MS,
        `The upload of kept scan ${scan.scan_id}`,
      );
    } catch (failure) {
      if (!failureMessage(failure)?.toLowerCase().includes('already exists')) {
        reportError(failure);
        const reason = refusalReason(failure);
        if (reason === undefined) {
          left++;
          continue;
        }
        const { data, measurement_time, scan_id, ...taken_for } = scan;
        input.store.dispatch(
          scanSessionActions.setAsideKeptScan({
            ref: { scan_id, scan_index: 0, scan_finish_time: measurement_time, taken_for },
            matrix: data as SerializedDataMatrix,
            reason,
          }),
        );
        input.createToast?.({ message: scanRefusedMessage(reason), variant: 'failure' });
        continue;
      }
    }
    await folder.forget(scan.scan_id);
    sent++;
  }
  if (sent > 0) input.createToast?.({ message: keptScansSentMessage(sent), variant: 'success' });
  return left;
}
