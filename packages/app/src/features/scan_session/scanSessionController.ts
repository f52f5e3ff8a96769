import { DataMatrix } from '@quorvane/common';
import { scanSessionActions } from './scanSessionManagerSlice';
import { onTakeUsbScanError } from './onTakeUsbScanError';
import { takeUsbScan } from './takeUsbScan';
import type { ControlLoopInput } from './loopTypes';

/**
 * One tick of the control loop. The running mark is set before the command is
 * invoked, synchronously, so the next tick (which reads it from the store)
 * starts nothing while this scan runs.
 */
export function scanSessionController(input: ControlLoopInput): void {
  const { dispatch } = input;
  if (input.view_session_only && input.start_new_scans) {
    dispatch(scanSessionActions.setShouldStartNewScans(false));
    return;
  }
  if (!input.start_new_scans || input.running) return;

  dispatch(scanSessionActions.setRunning(true));
  const takenFor = { session_id: input.session_id, patient_id: input.patient_id, clinic_id: input.clinic_id };
  void (async () => {
    try {
      const matrix = await takeUsbScan();
      input.outages?.deviceAnswered();
      dispatch(scanSessionActions.saveCompletedScan(DataMatrix.toJSON(matrix), takenFor));
    } catch (failure) {
      dispatch(scanSessionActions.setRunning(false));
      onTakeUsbScanError(failure, input.createToast, input.errorLog, input.outages);
      return;
    }
    dispatch(scanSessionActions.setRunning(false));
  })();
}
