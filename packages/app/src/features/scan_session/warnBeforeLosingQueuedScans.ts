import { isNativeAppEnv } from '../../utils/appEnv';
import { holdUnsentWork, unsavedNotesHeld } from '../../utils/unsentWork';
import { keptScansStatusFor, type KeptScansState } from './keptScansStatus';
import { SCAN_SESSION_MANAGER_SLICE_NAME, type ScanSessionManagerState } from './scanSessionManagerSlice';

/** Set-aside scans the user has not saved: they reach the server only if the user sends them again. */
const unsavedSetAsideScans = (state: ScanSessionManagerState) =>
  state.refused_scan_refs.filter((ref) => ref.refusal.saved_at === undefined).length;

/**
 * The queues live in the page's memory: closing the window (or leaving the
 * page for the identity provider) while a scan runs, a scan or tag still
 * waits for the server, or a scan the server set aside has not been saved,
 * could lose it. While there is such work the page asks to stay; the shell
 * and the browser then let the user choose. The route guard asks too, before
 * it sends a user whose sign-in ended away.
 */
export function holdsUnsentScanWork(state: ScanSessionManagerState): boolean {
  return (
    state.running_status.running ||
    state.unuploaded_scan_refs.length > 0 ||
    state.unuploaded_tags.length > 0 ||
    unsavedSetAsideScans(state) > 0
  );
}

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const joined = (parts: string[]) =>
  parts.length === 1 ? parts[0] : `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;

export interface UnsentWorkContext {
  /** Desktop build: what the shell has on disk of the page's scans. */
  kept?: Pick<KeptScansState, 'onDisk' | 'tagsOnDisk'>;
  /** Session notes typed and not saved. */
  unsavedNotes?: boolean;
}

/** What closing would do to the work on this computer (the desktop build), sentence by sentence. */
function fateOnThisComputer(state: ScanSessionManagerState, kept: UnsentWorkContext['kept'] & object, unsavedNotes: boolean): string[] {
  const sentences: string[] = [];
  const queued = state.unuploaded_scan_refs.map((ref) => ref.scan_id);
  const onDisk = queued.filter((scan_id) => kept.onDisk.has(scan_id)).length;
  if (queued.length > 0 && onDisk === queued.length) {
    sentences.push(
      queued.length === 1
        ? 'The scan waiting for the server is saved on this computer and uploaded after you next sign in.'
        : `The ${queued.length} scans waiting for the server are saved on this computer and uploaded after you next sign in.`,
    );
  } else if (onDisk > 0) {
    sentences.push(
      `${onDisk} of the scans waiting for the server ${onDisk === 1 ? 'is' : 'are'} saved on this computer and uploaded after you next sign in; ${counted(queued.length - onDisk, 'scan', 'scans')} could not be saved and ${queued.length - onDisk === 1 ? 'is' : 'are'} lost if you close now.`,
    );
  } else if (queued.length > 0) {
    sentences.push(
      `${queued.length === 1 ? 'The scan waiting for the server could not be saved on this computer and is' : `The ${queued.length} scans waiting for the server could not be saved on this computer and are`} lost if you close now.`,
    );
  }
  const setAside = unsavedSetAside(state);
  if (setAside.length > 0) {
    const one = setAside.length === 1;
    const patients = [...new Set(setAside.map((ref) => ref.taken_for?.patient_name ?? state.patient_name).filter((name) => name !== undefined))];
    sentences.push(
      `${one ? 'The scan' : `The ${setAside.length} scans`} the server refused${patients.length > 0 ? ` (${patients.join(', ')})` : ''} ${one ? 'is' : 'are'} not uploaded after the next sign-in: the server refuses ${one ? 'it' : 'them'} again. Download or retry ${one ? 'it' : 'each'} before closing.`,
    );
  }
  const tags = state.unuploaded_tags.length;
  const tagsOnDisk = state.unuploaded_tags.filter((tag) => tag.scan_tag_ref_id !== undefined && kept.tagsOnDisk.has(tag.scan_tag_ref_id)).length;
  const lost: { text: string; many: boolean }[] = [];
  if (state.running_status.running) lost.push({ text: 'the scan under way', many: false });
  if (tags > tagsOnDisk) {
    const n = tags - tagsOnDisk;
    lost.push(tagsOnDisk === 0 ? { text: n === 1 ? 'the tag' : 'the tags', many: n > 1 } : { text: counted(n, 'tag', 'tags'), many: n > 1 });
  } else if (tags > 0) {
    sentences.push(tags === 1 ? 'The tag is saved with its scan.' : 'The tags are saved with their scans.');
  }
  if (unsavedNotes) lost.push({ text: 'the session notes', many: true });
  if (lost.length > 0) {
    const text = joined(lost.map((item) => item.text));
    const many = lost.length > 1 || lost[0].many;
    sentences.push(`${text[0].toUpperCase()}${text.slice(1)} ${many ? 'are' : 'is'} lost if you close now.`);
  }
  return sentences;
}

const unsavedSetAside = (state: ScanSessionManagerState) => state.refused_scan_refs.filter((ref) => ref.refusal.saved_at === undefined);

/**
 * What closing now would leave behind, for the shell's question. In the
 * desktop build (`kept` given) it claims kept on this computer only what the
 * shell has answered is on disk.
 */
export function describeUnsentScanWork(state: ScanSessionManagerState, { kept, unsavedNotes = false }: UnsentWorkContext = {}): string {
  const parts: string[] = [];
  if (state.running_status.running) parts.push('a scan under way');
  const queued = state.unuploaded_scan_refs.length;
  if (queued > 0) parts.push(`${counted(queued, 'scan', 'scans')} waiting for the server`);
  const setAside = unsavedSetAsideScans(state);
  if (setAside > 0) parts.push(`${counted(setAside, 'scan', 'scans')} set aside by the server and not saved`);
  const tags = state.unuploaded_tags.length;
  if (tags > 0) parts.push(`${counted(tags, 'tag', 'tags')} waiting for the server`);
  if (unsavedNotes) parts.push('session notes that were not saved');
  if (parts.length === 0) return '';
  const fate = kept ? fateOnThisComputer(state, kept, unsavedNotes).join(' ') : 'If you close Quorvane now, they are lost.';
  return `This session has ${joined(parts)}. ${fate}`;
}

/**
 * The desktop shell raises "beforeunload" itself and reads this field of the
 * event when the page cancels it, to say in its question what would be lost.
 */
export const UNSENT_WORK_EVENT_FIELD = 'quorvaneUnsentWork';

export function warnBeforeLosingQueuedScans(
  store: { getState(): { [SCAN_SESSION_MANAGER_SLICE_NAME]: ScanSessionManagerState } },
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window,
): () => void {
  const slice = () => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
  const holds = () => holdsUnsentScanWork(slice());
  const kept = keptScansStatusFor(store);
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    const unsavedNotes = unsavedNotesHeld();
    if (!holds() && !unsavedNotes) return;
    event.preventDefault();
    // Older engines ask only when a return value is set.
    event.returnValue = '';
    (event as unknown as Record<string, unknown>)[UNSENT_WORK_EVENT_FIELD] = describeUnsentScanWork(slice(), {
      kept: isNativeAppEnv() ? kept.get() : undefined,
      unsavedNotes,
    });
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  const release = holdUnsentWork(holds);
  return () => {
    target.removeEventListener('beforeunload', onBeforeUnload);
    release();
  };
}
