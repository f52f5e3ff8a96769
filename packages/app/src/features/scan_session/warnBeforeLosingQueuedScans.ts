import { isNativeAppEnv } from '../../utils/appEnv';
import { holdUnsentWork } from '../../utils/unsentWork';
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

/**
 * What closing now would leave behind, for the shell's question. `kept`: the
 * scans are also kept on this computer (the desktop build) and survive it.
 */
export function describeUnsentScanWork(state: ScanSessionManagerState, { kept = false } = {}): string {
  const parts: string[] = [];
  if (state.running_status.running) parts.push('a scan under way');
  const queued = state.unuploaded_scan_refs.length;
  if (queued > 0) parts.push(`${counted(queued, 'scan', 'scans')} waiting for the server`);
  const setAside = unsavedSetAsideScans(state);
  if (setAside > 0) parts.push(`${counted(setAside, 'scan', 'scans')} set aside by the server and not saved`);
  const tags = state.unuploaded_tags.length;
  if (tags > 0) parts.push(`${counted(tags, 'tag', 'tags')} waiting for the server`);
  if (parts.length === 0) return '';
  const list = parts.length === 1 ? parts[0] : `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
  const lost =
    kept && queued + setAside > 0
      ? ' Its scans are kept on this computer and uploaded after the next sign-in; tags and a scan under way are lost if you close now.'
      : ' If you close Quorvane now, they are lost.';
  return `This session has ${list}.${lost}`;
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
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    if (!holds()) return;
    event.preventDefault();
    // Older engines ask only when a return value is set.
    event.returnValue = '';
    (event as unknown as Record<string, unknown>)[UNSENT_WORK_EVENT_FIELD] = describeUnsentScanWork(slice(), {
      kept: isNativeAppEnv(),
    });
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  const release = holdUnsentWork(holds);
  return () => {
    target.removeEventListener('beforeunload', onBeforeUnload);
    release();
  };
}
