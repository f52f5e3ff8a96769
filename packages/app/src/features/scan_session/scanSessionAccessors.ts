import { useMemo, useRef } from 'react';
import { createSelector } from '@reduxjs/toolkit';
import { shallowEqual } from 'react-redux';
import type { SerializedDataMatrix } from '@quorvane/common';
import { useAppSelector } from '../../store/hooks';
import type { RootState } from '../../store/makeStore';
import {
  SCAN_SESSION_MANAGER_SLICE_NAME,
  type ScanSessionManagerScanRef,
  type ScanSessionManagerState,
} from './scanSessionManagerSlice';

export const selectScanSession = (state: RootState): ScanSessionManagerState => state[SCAN_SESSION_MANAGER_SLICE_NAME];

export const useSessionID = () => useAppSelector((state) => selectScanSession(state).session_id);
/** The session the loader finished preparing, or absent while none is ready. */
export const usePreparedSessionID = () => useAppSelector((state) => selectScanSession(state).prepared_session_id);
export const usePatientID = () => useAppSelector((state) => selectScanSession(state).patient_id);
export const useClinicID = () => useAppSelector((state) => selectScanSession(state).clinic_id);
export const usePatientName = () => useAppSelector((state) => selectScanSession(state).patient_name);
export const usePatientSex = () => useAppSelector((state) => selectScanSession(state).patient_sex ?? 'male');
export const useScanRunningState = () => useAppSelector((state) => selectScanSession(state).running_status);
export const useScanIsRunning = () => useAppSelector((state) => selectScanSession(state).running_status.running);
export const useShouldStartNewScans = () => useAppSelector((state) => selectScanSession(state).start_new_scans);
export const useViewSessionOnly = () => useAppSelector((state) => selectScanSession(state).view_session_only);
export const useSelectedScan = () => useAppSelector((state) => selectScanSession(state).selected_scan);
export const useSessionAssessmentDetails = () =>
  useAppSelector((state) => selectScanSession(state).assessment_details);
export const useExistingSessionNotes = () => useAppSelector((state) => selectScanSession(state).session_notes);
export const useLatestScanProgressReport = () =>
  useAppSelector((state) => selectScanSession(state).latest_scan_progress_report);

export const useControlLoopIntervals = () =>
  useAppSelector((state) => {
    const { control_loop_interval, scan_upload_loop_interval, tag_upload_loop_interval } = selectScanSession(state);
    return { control_loop_interval, scan_upload_loop_interval, tag_upload_loop_interval };
  }, shallowEqual);

export const useUploadedScanRefs = () => useAppSelector((state) => selectScanSession(state).uploaded_scan_refs);
export const useUploadedScanMatrices = () =>
  useAppSelector((state) => selectScanSession(state).uploaded_scan_matrices);
export const useNumUploadedScans = () => useAppSelector((state) => selectScanSession(state).uploaded_scan_refs.length);

export interface UploadedScanPair {
  ref: ScanSessionManagerScanRef;
  matrix: SerializedDataMatrix;
}

export function pairUploadedScans(
  refs: ScanSessionManagerScanRef[],
  matrices: SerializedDataMatrix[],
): UploadedScanPair[] {
  if (refs.length !== matrices.length) throw new Error('Scan refs + scan matrices array length mismatch');
  return refs.map((ref, index) => {
    const matrix = matrices[index];
    if (!matrix) throw new Error(`Missing data matrix at index ${index}`);
    return { ref, matrix };
  });
}

interface PairedScans {
  refs: readonly ScanSessionManagerScanRef[];
  matrices: readonly SerializedDataMatrix[];
  pairs: UploadedScanPair[];
}

/**
 * The pairs of `refs` and `matrices`, keeping those of `previous` for every
 * scan that stayed in place: an upload adds one pair to a copy of the list
 * rather than making a pair for every scan of the session again.
 */
export function extendUploadedScanPairs(
  previous: PairedScans | null,
  refs: ScanSessionManagerScanRef[],
  matrices: SerializedDataMatrix[],
): UploadedScanPair[] {
  if (!previous || previous.refs.length > refs.length || refs.length !== matrices.length) return pairUploadedScans(refs, matrices);
  for (let i = 0; i < previous.refs.length; i++) {
    if (previous.refs[i] !== refs[i] || previous.matrices[i] !== matrices[i]) return pairUploadedScans(refs, matrices);
  }
  const pairs = previous.pairs.slice();
  for (let i = previous.refs.length; i < refs.length; i++) {
    const matrix = matrices[i];
    if (!matrix) throw new Error(`Missing data matrix at index ${i}`);
    pairs.push({ ref: refs[i]!, matrix });
  }
  return pairs;
}

/** The uploaded scans as (reference, matrix) pairs, rebuilt only when one of the two lists changes. */
export function useUploadedScans(): UploadedScanPair[] {
  const refs = useUploadedScanRefs();
  const matrices = useUploadedScanMatrices();
  const last = useRef<PairedScans | null>(null);
  return useMemo(() => {
    const pairs = extendUploadedScanPairs(last.current, refs, matrices);
    last.current = { refs, matrices, pairs };
    return pairs;
  }, [refs, matrices]);
}

// The queue also holds scans of an earlier session that are still on their way
// to the server; the open session shows only its own.
const belongsToOpenSession = (ref: ScanSessionManagerScanRef, session_id: string | undefined) =>
  ref.taken_for?.session_id === undefined || ref.taken_for.session_id === session_id;

export const selectOpenSessionQueue = createSelector(
  [
    (state: RootState) => selectScanSession(state).unuploaded_scan_refs,
    (state: RootState) => selectScanSession(state).unuploaded_scan_matrices,
    (state: RootState) => selectScanSession(state).session_id,
  ],
  (refs, matrices, session_id) => {
    const positions = refs.flatMap((ref, index) => (belongsToOpenSession(ref, session_id) ? [index] : []));
    if (positions.length === refs.length) return { refs, matrices };
    return { refs: positions.map((i) => refs[i]), matrices: positions.map((i) => matrices[i]) };
  },
);

export const useUnuploadedScanRefs = () => useAppSelector((state) => selectOpenSessionQueue(state).refs);
export const useUnuploadedScanMatrices = () => useAppSelector((state) => selectOpenSessionQueue(state).matrices);
export const useNumUnuploadedScans = () => useAppSelector((state) => selectOpenSessionQueue(state).refs.length);

/** Scans and tags the server refused for good, set aside with their reasons. */
export const useRefusedScanRefs = () => useAppSelector((state) => selectScanSession(state).refused_scan_refs);
export const useRefusedTags = () => useAppSelector((state) => selectScanSession(state).refused_tags);
