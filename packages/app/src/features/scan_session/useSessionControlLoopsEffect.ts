import { useEffect, useState, type MutableRefObject } from 'react';
import { useTRPC } from '@quorvane/trpc-client';
import { useToast } from '../../contexts/toasts';
import { useAuth, asApiClientSession } from '../auth';
import { useAppStore } from '../../store/hooks';
import { useClinicID, useControlLoopIntervals, usePatientID, useSessionID } from './scanSessionAccessors';
import { startSessionControlLoops, stopSessionControlLoops } from './sessionControlLoops';
import type { ScanErrorLog } from './loopTypes';
import { sessionOutagesFor } from './sessionOutages';

export type LoopTimerRef = MutableRefObject<ReturnType<typeof setInterval> | null>;

export interface UseSessionControlLoopsEffectInput {
  controlLoopTimerRef: LoopTimerRef;
  scanUploadLoopTimerRef: LoopTimerRef;
  tagUploadLoopTimerRef: LoopTimerRef;
}

/**
 * Runs the workspace's control, scan upload and tag upload timers while the
 * calling component exists. Whenever what the loops depend on changes (the
 * open ids, the intervals, the identity, the API client or the toasts), all
 * three restart together, so at most one set runs at any moment.
 */
export function useSessionControlLoopsEffect({
  controlLoopTimerRef,
  scanUploadLoopTimerRef,
  tagUploadLoopTimerRef,
}: UseSessionControlLoopsEffectInput): void {
  const auth = useAuth();
  const trpc = useTRPC();
  const store = useAppStore();
  const session_id = useSessionID();
  const patient_id = usePatientID();
  const clinic_id = useClinicID();
  const { createToast } = useToast();
  const { control_loop_interval, scan_upload_loop_interval, tag_upload_loop_interval } = useControlLoopIntervals();
  const [errorLog] = useState<ScanErrorLog>(() => new Map());

  // A workspace component per session: a new one starts without the outages of the last.
  useEffect(() => {
    sessionOutagesFor(store).clear();
  }, [store]);

  useEffect(() => {
    const timers = startSessionControlLoops({
      store,
      trpc,
      auth: asApiClientSession(auth),
      createToast,
      errorLog,
      session_id,
      patient_id,
      clinic_id,
      control_loop_interval,
      scan_upload_loop_interval,
      tag_upload_loop_interval,
    });
    controlLoopTimerRef.current = timers.control;
    scanUploadLoopTimerRef.current = timers.scanUpload;
    tagUploadLoopTimerRef.current = timers.tagUpload;
    return () => {
      stopSessionControlLoops(timers);
      controlLoopTimerRef.current = null;
      scanUploadLoopTimerRef.current = null;
      tagUploadLoopTimerRef.current = null;
    };
  }, [
    store,
    trpc,
    auth,
    createToast,
    errorLog,
    session_id,
    patient_id,
    clinic_id,
    control_loop_interval,
    scan_upload_loop_interval,
    tag_upload_loop_interval,
    controlLoopTimerRef,
    scanUploadLoopTimerRef,
    tagUploadLoopTimerRef,
  ]);
}

/** The workspace's loops; shows nothing. */
export function SessionLogicEffectsComponent(props: UseSessionControlLoopsEffectInput): null {
  useSessionControlLoopsEffect(props);
  return null;
}
