export {
  MAX_SCAN_SESSION_TIME_LENGTH,
  SCAN_SESSION_MANAGER_SLICE_NAME,
  createInitialScanSessionManagerState,
  scanSessionActions,
  scanSessionManagerSliceReducer,
  type RefusedScanRef,
  type RefusedScanTag,
  type RunningState,
  type UploadRefusal,
  type ScanOwnerIds,
  type ScanSessionManagerScanRef,
  type ScanSessionManagerState,
  type UnuploadedScanTag,
} from './scanSessionManagerSlice';
export * from './scanSessionAccessors';
export { measurementProgressReportSchema, type MeasurementProgressReport } from './measurementProgressReportSchema';
export { takeUsbScan } from './takeUsbScan';
export {
  onTakeUsbScanError,
  scanFailureMessage,
  USB_DEVICE_NOT_FOUND_MESSAGE,
  USB_PERMISSION_DENIED_MESSAGE,
} from './onTakeUsbScanError';
export { scanSessionController } from './scanSessionController';
export { scanSessionScanUploadManager } from './scanSessionScanUploadManager';
export { scanSessionTagUploadManager } from './scanSessionTagUploadManager';
export type { ControlLoopInput, ScanErrorLog, ScanUploadLoopInput, TagUploadLoopInput } from './loopTypes';
export {
  SessionLogicEffectsComponent,
  useSessionControlLoopsEffect,
  type UseSessionControlLoopsEffectInput,
} from './useSessionControlLoopsEffect';
export { ProgressEventWatcher, useScanProgressEventListener } from './useScanProgressEventListener';
export { failureMessage } from './reportError';
