import { useEffect, useRef } from 'react';
import { listenNative, type Unlisten } from '../../native';
import { useAppDispatch, useAppStore } from '../../store/hooks';
import { isNativeAppEnv } from '../../utils/appEnv';
import { measurementProgressReportSchema, type MeasurementProgressReport } from './measurementProgressReportSchema';
import { scanSessionActions } from './scanSessionManagerSlice';
import { sessionOutagesFor } from './sessionOutages';

export const SCAN_PROGRESS_EVENT = 'scan_progress';

/**
 * Keeps one subscription to the shell's "scan_progress" events while the
 * calling component exists (and `active` holds), handing each valid report
 * to `onReport`.
 */
export function useScanProgressEvents(onReport: (report: MeasurementProgressReport) => void, active = true): void {
  // The latest handler, so a new one does not cost a new subscription.
  const handler = useRef(onReport);
  handler.current = onReport;

  useEffect(() => {
    if (!active) return;
    if (!isNativeAppEnv()) {
      console.warn('useScanProgress: Not implemented for web environment');
      return;
    }
    let stopped = false;
    let unlisten: Unlisten | undefined;
    const subscription = listenNative<unknown>(SCAN_PROGRESS_EVENT, ({ payload }) => {
      const result = measurementProgressReportSchema.safeParse(payload);
      if (!result.success) {
        console.error('Failed to parse scan progress event:', result.error.issues);
        return;
      }
      handler.current(result.data);
    });
    subscription.then(
      (stop) => {
        // Giving up waits for the subscription to exist, so none outlives its component.
        if (stopped) stop();
        else unlisten = stop;
      },
      (failure: unknown) => console.error('Failed to listen for scan progress events', failure),
    );
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [active]);
}

/**
 * The workspace's subscription: each report becomes the session's latest
 * progress. A report is also the device answering, so a "not connected" line
 * ends with the first sample of the next scan rather than with that scan.
 */
export function useScanProgressEventListener(): void {
  const dispatch = useAppDispatch();
  const outages = sessionOutagesFor(useAppStore());
  useScanProgressEvents((report) => {
    outages.deviceAnswered();
    dispatch(scanSessionActions.reportScanProgress(report));
  });
}

/** Keeps the progress subscription of the workspace; shows nothing. */
export function ProgressEventWatcher(): null {
  useScanProgressEventListener();
  return null;
}
