import { holdUnsentWork } from '../../utils/unsentWork';
import { SCAN_SESSION_MANAGER_SLICE_NAME, type ScanSessionManagerState } from './scanSessionManagerSlice';

/**
 * The queues live only in memory: closing the window (or leaving the page for
 * the identity provider) while a scan runs or a scan or tag still waits for
 * the server would lose it without a word. While there is such work the page
 * asks to stay; the shell and the browser then let the user choose. The
 * route guard asks too, before it sends a user whose sign-in ended away.
 */
export function holdsUnsentScanWork(state: ScanSessionManagerState): boolean {
  return state.running_status.running || state.unuploaded_scan_refs.length > 0 || state.unuploaded_tags.length > 0;
}

export function warnBeforeLosingQueuedScans(
  store: { getState(): { [SCAN_SESSION_MANAGER_SLICE_NAME]: ScanSessionManagerState } },
  target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window,
): () => void {
  const holds = () => holdsUnsentScanWork(store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME]);
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    if (!holds()) return;
    event.preventDefault();
    // Older engines ask only when a return value is set.
    event.returnValue = '';
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  const release = holdUnsentWork(holds);
  return () => {
    target.removeEventListener('beforeunload', onBeforeUnload);
    release();
  };
}
