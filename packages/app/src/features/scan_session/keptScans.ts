import { z } from 'zod';
import type { SerializedDataMatrix } from '@quorvane/common';
import { invokeNative } from '../../native/bridge';
import { NativeCommand } from '../../native/shellApi';
import { failureMessage, reportError } from './reportError';
import type { CreateToast, ScanSessionApiContext, ScanSessionDispatch } from './loopTypes';
import { keptScansStatusFor, type KeptScansStatus } from './keptScansStatus';
import {
  SCAN_SESSION_MANAGER_SLICE_NAME,
  scanSessionActions,
  type ScanOwnerIds,
  type ScanSessionManagerScanRef,
  type ScanSessionManagerState,
} from './scanSessionManagerSlice';
import { tagRefusedMessage } from './scanSessionTagUploadManager';
import { UPLOAD_CALL_TIME_LIMIT_MS, refusalReason, withTimeLimit } from './uploadFailures';

// A scan the patient sat for exists, until the server has it, only in this
// page's memory; a closed window or a web process that dies would lose it.
// So every scan waiting for the server, and every scan the server set aside
// that the user has not saved, is also kept by the shell in the application's
// data folder (one file per scan, written whole or not at all), with the tags
// given to it that wait for the server too, and forgotten once all of it is
// on the server or saved. A scan already on the server whose tags wait is
// kept as a record without its data. Each record names who took the scan:
// after that user's next sign-in the records an earlier run left are sent
// under their own ids, so the server stores each once; another user's
// records wait for their own user.

const uuid = z.string().uuid();

/** A tag given to a kept scan while the server was away: sent after its scan. */
export const keptTagSchema = z.object({
  scan_tag_ref_id: uuid,
  assessment_id: uuid,
  tag_name: z.string().min(1).max(1024),
  tag_time: z.number().int().nonnegative(),
});
export type KeptTag = z.infer<typeof keptTagSchema>;

/** The most tags one record may hold; a record is read whole, so its lists are bounded. */
const MAX_KEPT_TAGS = 10_000;

/** What is kept of one scan: everything its upload and its waiting tags need. */
export const keptScanSchema = z.object({
  scan_id: uuid,
  session_id: uuid,
  patient_id: uuid,
  clinic_id: uuid,
  measurement_time: z.number().int().nonnegative(),
  /** Who took the scan (the identity's subject); absent in records kept before it was recorded. */
  user_id: z.string().min(1).max(1024).optional(),
  patient_name: z.string().max(1024).optional(),
  /** Absent when the scan is on the server and only its tags wait. */
  data: z
    .object({ matrix: z.array(z.unknown()), measurement_settings: z.record(z.string(), z.unknown()) })
    .passthrough()
    .optional(),
  tags: z.array(keptTagSchema).max(MAX_KEPT_TAGS).optional(),
});
export type KeptScan = z.infer<typeof keptScanSchema>;

type ScanStore = {
  getState(): { [SCAN_SESSION_MANAGER_SLICE_NAME]: ScanSessionManagerState };
  subscribe(listener: () => void): () => void;
};

/** The waiting tags of each scan, complete ones only (the tag loop refuses the rest). */
function waitingTagsByScan(state: ScanSessionManagerState): Map<string, KeptTag[]> {
  const byScan = new Map<string, KeptTag[]>();
  for (const tag of state.unuploaded_tags) {
    const { scan_id, scan_tag_ref_id, assessment_id, tag_name, tag_time } = tag;
    if (!scan_id || !scan_tag_ref_id || !assessment_id || !tag_name || typeof tag_time !== 'number') continue;
    const list = byScan.get(scan_id) ?? [];
    list.push({ scan_tag_ref_id, assessment_id, tag_name, tag_time });
    byScan.set(scan_id, list);
  }
  return byScan;
}

/**
 * The records of the slice that must survive the page, by scan id. `userOf`
 * names who took a scan the slice does not say of.
 */
export function recordsToKeep(state: ScanSessionManagerState, userOf: (scan_id: string) => string | undefined): Map<string, KeptScan> {
  const tags = waitingTagsByScan(state);
  const kept = new Map<string, KeptScan>();
  const add = (ref: ScanSessionManagerScanRef, owner: ScanOwnerIds | undefined, data: SerializedDataMatrix | undefined) => {
    // A scan taken with no session open cannot be filed anywhere.
    if (!owner?.session_id || !owner.patient_id || !owner.clinic_id) return;
    const user_id = owner.user_id ?? userOf(ref.scan_id);
    const queued = [...(ref.waiting_tags ?? []), ...(tags.get(ref.scan_id) ?? [])];
    const scanTags = queued.length > 0 ? queued : undefined;
    kept.set(ref.scan_id, {
      scan_id: ref.scan_id,
      session_id: owner.session_id,
      patient_id: owner.patient_id,
      clinic_id: owner.clinic_id,
      measurement_time: ref.scan_finish_time,
      ...(user_id !== undefined && { user_id }),
      ...(owner.patient_name !== undefined && { patient_name: owner.patient_name }),
      ...(data !== undefined && { data: data as KeptScan['data'] }),
      ...(scanTags !== undefined && { tags: scanTags }),
    });
  };
  state.unuploaded_scan_refs.forEach((ref, i) => {
    const data = state.unuploaded_scan_matrices[i];
    if (data) add(ref, ref.taken_for, data);
  });
  state.refused_scan_refs.forEach((ref, i) => {
    const data = state.refused_scan_matrices[i];
    if (data && ref.refusal.saved_at === undefined) add(ref, ref.taken_for, data);
  });
  // A scan on the server whose tags wait: its record holds the tags alone.
  const openSession: ScanOwnerIds = {
    session_id: state.session_id,
    patient_id: state.patient_id,
    clinic_id: state.clinic_id,
    ...(state.patient_name !== undefined && { patient_name: state.patient_name }),
  };
  for (const ref of state.uploaded_scan_refs) {
    if (tags.has(ref.scan_id) && !kept.has(ref.scan_id)) add(ref, openSession, undefined);
  }
  return kept;
}

/** One record as the shell lists it: the file it is in and its text. */
export interface ListedRecord {
  file: string;
  record: string;
}

/** A file the shell moved aside while listing (unreadable, not a scan record's form), named once. */
export interface SetAsideRecord {
  file: string;
  reason: string;
}

export interface KeptScansListing {
  records: ListedRecord[];
  set_aside: SetAsideRecord[];
}

export interface KeptScansFolder {
  /** Resolves once the record is on disk; rejects on any failure. */
  keep(scan: KeptScan): Promise<unknown>;
  /** Removes the record listed under `file` (a record of this page: its scan id). */
  forget(file: string): Promise<unknown>;
  list(): Promise<unknown>;
}

/** The shell's folder of kept scans. */
export const shellKeptScansFolder: KeptScansFolder = {
  keep: (scan) => invokeNative(NativeCommand.keepUnsentScan, { scan_id: scan.scan_id, record: JSON.stringify(scan) }),
  forget: (file) => invokeNative(NativeCommand.forgetUnsentScan, { scan_id: file }),
  list: () => invokeNative(NativeCommand.listUnsentScans),
};

/** How long a keep or forget that failed waits before it is tried again. */
export const KEEP_RETRY_MS = 5_000;

export interface KeepUnsentScansOptions {
  /** Who is signed in now: the taker of a scan first seen now. */
  userId?: () => string | undefined;
  status?: KeptScansStatus;
  retryMs?: number;
}

const recordVersion = (record: KeptScan) =>
  JSON.stringify([record.user_id ?? null, record.data !== undefined, (record.tags ?? []).map((tag) => tag.scan_tag_ref_id)]);

/**
 * Keeps the slice's unsent scans in the folder as they come and go, and
 * tracks from the shell's answers which are on disk. One write of a scan at
 * a time, always towards what the slice holds at its end, so a scan uploaded
 * while it was being written is still forgotten after. A write that fails
 * is tried again every `retryMs`; meanwhile the scan counts as not saved on
 * this computer. Returns the end of the watch.
 */
export function keepUnsentScans(
  store: ScanStore,
  folder: KeptScansFolder = shellKeptScansFolder,
  options: KeepUnsentScansOptions = {},
): () => void {
  const status = options.status ?? keptScansStatusFor(store);
  const retryMs = options.retryMs ?? KEEP_RETRY_MS;
  const takers = new Map<string, string | undefined>();
  let wanted = new Map<string, { record: KeptScan; version: string }>();
  /** What is on disk of each scan: the version last written and the tags it holds. */
  const written = new Map<string, { version: string; tags: string[] }>();
  /** Scans a write was tried for: a file may be there even if the answer was a failure. */
  const tried = new Set<string>();
  const notSaved = new Set<string>();
  const waitingForRetry = new Set<string>();
  const busy = new Set<string>();
  let retryTimer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;

  const publish = () => {
    const onDisk = new Set<string>();
    const tagsOnDisk = new Set<string>();
    for (const [scan_id, disk] of written) {
      if (!wanted.has(scan_id)) continue;
      onDisk.add(scan_id);
      for (const tag of disk.tags) tagsOnDisk.add(tag);
    }
    status.update({ onDisk, tagsOnDisk, notSaved: new Set([...notSaved].filter((scan_id) => wanted.has(scan_id))) });
  };

  const retryLater = (scan_id: string) => {
    waitingForRetry.add(scan_id);
    retryTimer ??= setTimeout(() => {
      retryTimer = undefined;
      const due = [...waitingForRetry];
      waitingForRetry.clear();
      due.forEach(step);
    }, retryMs);
  };

  const settle = (scan_id: string, work: Promise<unknown>, done: () => void, failed: (failure: unknown) => void) => {
    busy.add(scan_id);
    void work
      .then(done, failed)
      .finally(() => {
        busy.delete(scan_id);
        publish();
        step(scan_id);
      });
  };

  function step(scan_id: string) {
    if (stopped || busy.has(scan_id) || waitingForRetry.has(scan_id)) return;
    const want = wanted.get(scan_id);
    if (want) {
      if (written.get(scan_id)?.version === want.version) return;
      const { record, version } = want;
      tried.add(scan_id);
      settle(
        scan_id,
        folder.keep(record),
        () => {
          written.set(scan_id, { version, tags: (record.tags ?? []).map((tag) => tag.scan_tag_ref_id) });
          notSaved.delete(scan_id);
        },
        (failure) => {
          // Told once per scan, not at every try; the status line keeps saying it.
          if (!notSaved.has(scan_id)) {
            reportError(failure);
            console.error(`Could not keep scan ${scan_id} on this computer`, failure);
          }
          notSaved.add(scan_id);
          retryLater(scan_id);
        },
      );
      return;
    }
    notSaved.delete(scan_id);
    if (!tried.has(scan_id)) return;
    settle(
      scan_id,
      folder.forget(scan_id),
      () => {
        written.delete(scan_id);
        tried.delete(scan_id);
      },
      (failure) => {
        console.error(`Could not forget scan ${scan_id} on this computer`, failure);
        // A record that is on disk would be sent again at the next sign-in
        // (the server stores it once): worth another try. One that was never
        // written whole is not.
        if (written.has(scan_id)) retryLater(scan_id);
        else tried.delete(scan_id);
      },
    );
  }

  let lastRefs: unknown[] = [];
  const update = () => {
    const state = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
    // Only a change of the lists can change what is kept; progress reports and
    // the like come many times a second.
    const refs = [
      state.unuploaded_scan_refs,
      state.unuploaded_scan_matrices,
      state.refused_scan_refs,
      state.refused_scan_matrices,
      state.unuploaded_tags,
      state.uploaded_scan_refs,
    ];
    if (refs.every((list, i) => list === lastRefs[i])) return;
    lastRefs = refs;
    const userOf = (scan_id: string) => {
      if (!takers.has(scan_id)) takers.set(scan_id, options.userId?.());
      return takers.get(scan_id);
    };
    const records = recordsToKeep(state, userOf);
    wanted = new Map([...records].map(([scan_id, record]) => [scan_id, { record, version: recordVersion(record) }]));
    for (const scan_id of new Set([...wanted.keys(), ...tried])) step(scan_id);
    publish();
  };
  update();
  const unsubscribe = store.subscribe(update);
  return () => {
    stopped = true;
    clearTimeout(retryTimer);
    unsubscribe();
  };
}

interface ReadRecord {
  /** The file the shell listed it under; what is forgotten once it is sent. */
  file: string;
  scan: KeptScan;
}

interface KeptScansRead {
  records: ReadRecord[];
  setAside: SetAsideRecord[];
  unreadable: string[];
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

/** The records an earlier run left in the folder, in the order taken, and what could not be read. */
async function readKeptScans(folder: KeptScansFolder): Promise<KeptScansRead> {
  const answer = await folder.list();
  const listed: { file?: string; text: unknown }[] = [];
  const setAside: SetAsideRecord[] = [];
  if (Array.isArray(answer)) {
    // The shells that listed texts alone named each file by its scan id.
    for (const text of answer) listed.push({ text });
  } else if (isObject(answer)) {
    if (Array.isArray(answer.records)) {
      for (const entry of answer.records) {
        if (isObject(entry)) listed.push({ file: typeof entry.file === 'string' ? entry.file : undefined, text: entry.record });
      }
    }
    if (Array.isArray(answer.set_aside)) {
      for (const entry of answer.set_aside) {
        if (isObject(entry)) setAside.push({ file: String(entry.file), reason: String(entry.reason) });
      }
    }
  }
  const records: ReadRecord[] = [];
  const unreadable: string[] = [];
  for (const { file, text } of listed) {
    let scan: KeptScan | undefined;
    try {
      const parsed = keptScanSchema.safeParse(JSON.parse(String(text)));
      if (parsed.success) scan = parsed.data;
      else console.error(`A kept scan could not be read (${file ?? 'unnamed'})`, parsed.error.issues);
    } catch (failure) {
      console.error(`A kept scan could not be read (${file ?? 'unnamed'})`, failure);
    }
    if (scan) records.push({ file: file ?? scan.scan_id, scan });
    else if (file !== undefined) unreadable.push(file);
  }
  // In the order taken, as the session's own loop would have sent them.
  records.sort((a, b) => a.scan.measurement_time - b.scan.measurement_time);
  return { records, setAside, unreadable };
}

export interface SendKeptScansInput<Auth> {
  store: ScanStore & { dispatch: ScanSessionDispatch };
  trpc: ScanSessionApiContext<Auth>;
  auth: Auth;
  /** The signed-in user (the identity's subject): only this user's records are sent. */
  userId: string | undefined;
  createToast?: CreateToast;
  folder?: KeptScansFolder;
  /** Files already told of as unreadable in this run: told once. */
  toldUnreadable?: Set<string>;
}

export interface KeptScansSendResult {
  /** The user's records not sent yet (no answer from the server): tried again later. */
  left: number;
  /** Records of other users, left for them. */
  ofOtherUsers: number;
  /** Some call got no answer. */
  serverAway: boolean;
}

export const keptScansSentMessage = (n: number) =>
  `${n} ${n === 1 ? 'scan' : 'scans'} kept on this computer from an earlier run ${n === 1 ? 'was' : 'were'} uploaded`;

/** A kept scan named outside its session: whose it is and when it was taken. */
export function keptScanName(scan: Pick<KeptScan, 'patient_name' | 'measurement_time'>): string {
  const when = new Date(scan.measurement_time).toLocaleString();
  return `${scan.patient_name ?? 'an unnamed patient'}'s session, scan taken at ${when}`;
}

export const keptScanRefusedMessage = (scan: Pick<KeptScan, 'patient_name' | 'measurement_time'>, reason: string) =>
  `The server refused a scan kept on this computer (${keptScanName(scan)}); it was set aside in that session: ${reason}`;

export const setAsideRecordsMessage = (records: SetAsideRecord[]) =>
  `${records.length === 1 ? 'A file' : `${records.length} files`} in the folder of kept scans could not be read and ${
    records.length === 1 ? 'was' : 'were'
  } moved aside: ${records.map((record) => `${record.file} (${record.reason})`).join('; ')}`;

export const unreadableRecordMessage = (file: string) =>
  `A file in the folder of kept scans is not a scan Quorvane can read; it was left in place: ${file}`;

const alreadyOnServer = (failure: unknown) => failureMessage(failure)?.toLowerCase().includes('already exists') === true;

type CallOutcome = 'sent' | 'refused' | 'unanswered';

/**
 * Sends the records an earlier run kept for the signed-in user, each scan
 * under its own id and then its tags: one the server already has answers
 * "already exists" and counts as sent. A scan the server refuses for good is
 * set aside in its own session; one that fails otherwise stays kept for the
 * next try. Records of other users wait for them; records this page holds
 * itself are left to its own loops.
 */
export async function sendKeptScans<Auth>(input: SendKeptScansInput<Auth>): Promise<KeptScansSendResult> {
  const folder = input.folder ?? shellKeptScansFolder;
  const { trpc, store } = input;
  const result: KeptScansSendResult = { left: 0, ofOtherUsers: 0, serverAway: false };
  if (!trpc.initialized) return { ...result, left: -1 };
  const { records, setAside, unreadable } = await readKeptScans(folder);
  if (setAside.length > 0) {
    console.error('Kept scans moved aside by the shell', setAside);
    input.createToast?.({ message: setAsideRecordsMessage(setAside), variant: 'failure', duration: 15_000 });
  }
  for (const file of unreadable) {
    if (input.toldUnreadable?.has(file)) continue;
    input.toldUnreadable?.add(file);
    input.createToast?.({ message: unreadableRecordMessage(file), variant: 'failure', duration: 15_000 });
  }

  const call = async (what: string, send: () => Promise<unknown>, refused: (reason: string) => void): Promise<CallOutcome> => {
    trpc.setAuth(input.auth);
    try {
      await withTimeLimit(send(), UPLOAD_CALL_TIME_LIMIT_MS, what);
      return 'sent';
    } catch (failure) {
      if (alreadyOnServer(failure)) return 'sent';
      reportError(failure);
      const reason = refusalReason(failure);
      if (reason === undefined) return 'unanswered';
      refused(reason);
      return 'refused';
    }
  };

  let sent = 0;
  for (const { file, scan } of records) {
    if (scan.user_id !== undefined && scan.user_id !== input.userId) {
      result.ofOtherUsers++;
      continue;
    }
    const state = store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
    const own = (ref: { scan_id: string }) => ref.scan_id === scan.scan_id;
    const ownTag = (tag: KeptTag) => state.unuploaded_tags.some((queued) => queued.scan_tag_ref_id === tag.scan_tag_ref_id);
    if (state.unuploaded_scan_refs.some(own) || state.refused_scan_refs.some(own)) continue;
    if (scan.data === undefined && (scan.tags ?? []).every(ownTag)) continue;

    const { data, tags, measurement_time, scan_id, ...taken_for } = scan;
    if (data !== undefined) {
      const outcome = await call(
        `The upload of kept scan ${scan_id}`,
        () => trpc.getClient().scans.upload.mutate({ scan_id, ...ids(scan), measurement_time, data: data as SerializedDataMatrix }),
        (reason) => {
          // Set aside with its own session's scans: the page keeps it from now on.
          input.store.dispatch(
            scanSessionActions.setAsideKeptScan({
              ref: {
                scan_id,
                scan_index: 0,
                scan_finish_time: measurement_time,
                taken_for,
                // Kept with it, and sent once the server holds the scan (after a retry).
                ...(tags !== undefined && tags.length > 0 && { waiting_tags: tags }),
              },
              matrix: data as SerializedDataMatrix,
              reason,
            }),
          );
          input.createToast?.({ message: keptScanRefusedMessage(scan, reason), variant: 'failure', duration: 15_000 });
        },
      );
      if (outcome === 'refused') continue;
      if (outcome === 'unanswered') {
        result.left++;
        result.serverAway = true;
        continue;
      }
    }
    let tagsLeft = false;
    for (const tag of tags ?? []) {
      const outcome = await call(
        `The upload of kept tag ${tag.scan_tag_ref_id}`,
        () => trpc.getClient().scan_tags.tag_scan.mutate({ ...tag, scan_id, session_id: scan.session_id }),
        (reason) => input.createToast?.({ message: tagRefusedMessage(reason), variant: 'failure' }),
      );
      if (outcome === 'unanswered') {
        tagsLeft = true;
        break;
      }
    }
    if (tagsLeft) {
      result.left++;
      result.serverAway = true;
      continue;
    }
    try {
      await folder.forget(file);
    } catch (failure) {
      // On the server now; sent again at the next sign-in, where it counts as sent.
      console.error(`Could not forget kept scan ${file}`, failure);
    }
    if (data !== undefined) sent++;
  }
  if (sent > 0) input.createToast?.({ message: keptScansSentMessage(sent), variant: 'success' });
  return result;
}

const ids = ({ session_id, patient_id, clinic_id }: KeptScan) => ({ session_id, patient_id, clinic_id });
