import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { Provider } from 'react-redux';
import { describe, expect, it, vi } from 'vitest';
import { makeStore } from '../../store/makeStore';
import { scanSessionActions as A, createInitialScanSessionManagerState, type ScanSessionManagerState } from './scanSessionManagerSlice';
import { pairUploadedScans, useNumUnuploadedScans, usePatientSex, useUnuploadedScanRefs, useUploadedScans } from './scanSessionAccessors';
import { SESSION_A, SESSION_B, makeSerializedMatrix } from './testing/fixtures';

function withStore() {
  const store = makeStore();
  const wrapper = ({ children }: { children: ReactNode }) => <Provider store={store}>{children}</Provider>;
  return { store, wrapper };
}

function open(store: ReturnType<typeof makeStore>, ids: typeof SESSION_A) {
  store.dispatch(A.setClinicID(ids.clinic_id));
  store.dispatch(A.setPatientID(ids.patient_id));
  store.dispatch(A.setSessionID(ids.session_id));
}

describe('accessors', () => {
  it('useUploadedScans pairs references with matrices and rebuilds only when a list changes', () => {
    const { store, wrapper } = withStore();
    open(store, SESSION_A);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    store.dispatch(A.setScanUploaded(store.getState()['scan-session-manager'].unuploaded_scan_refs[0].scan_id));
    const { result } = renderHook(() => useUploadedScans(), { wrapper });
    const first = result.current;
    expect(first).toHaveLength(1);
    expect(first[0].matrix).toBe(store.getState()['scan-session-manager'].uploaded_scan_matrices[0]);

    act(() => store.dispatch(A.setRunning(true)));
    expect(result.current).toBe(first);
    act(() => store.dispatch(A.setScans({ scan_refs: [], scan_matrices: [] })));
    expect(result.current).toEqual([]);
  });

  it('useUploadedScans keeps the pair of every scan that stayed in place when a scan is uploaded', () => {
    const { store, wrapper } = withStore();
    open(store, SESSION_A);
    const upload = () => {
      store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
      store.dispatch(A.setScanUploaded(store.getState()['scan-session-manager'].unuploaded_scan_refs[0].scan_id));
    };
    upload();
    upload();
    const { result } = renderHook(() => useUploadedScans(), { wrapper });
    const before = result.current;
    act(upload);
    expect(result.current).toHaveLength(3);
    expect(result.current).not.toBe(before);
    expect(result.current[0]).toBe(before[0]);
    expect(result.current[1]).toBe(before[1]);
    const state = store.getState()['scan-session-manager'];
    expect(result.current[2]).toEqual({ ref: state.uploaded_scan_refs[2], matrix: state.uploaded_scan_matrices[2] });
    // A scan whose reference changed (a tag added) is paired afresh; the list is read again in full.
    act(() => store.dispatch(A.setScans({ scan_refs: [{ ...state.uploaded_scan_refs[0]!, tags: ['x'] }, ...state.uploaded_scan_refs.slice(1)], scan_matrices: state.uploaded_scan_matrices })));
    expect(result.current[0]).not.toBe(before[0]);
    expect(result.current[0].ref.tags).toEqual(['x']);
    expect(result.current.map((pair) => pair.matrix)).toEqual(state.uploaded_scan_matrices);
  });

  it('pairing fails on lists of different length or a missing matrix', () => {
    const ref = { scan_id: 's', scan_index: 0, scan_finish_time: 1 };
    expect(() => pairUploadedScans([ref], [])).toThrow('Scan refs + scan matrices array length mismatch');
    expect(() => pairUploadedScans([ref, ref], [makeSerializedMatrix(), undefined as never])).toThrow('Missing data matrix at index 1');
  });

  it('usePatientSex reads "male" while no sex is set', () => {
    const { store, wrapper } = withStore();
    const { result } = renderHook(() => usePatientSex(), { wrapper });
    expect(result.current).toBe('male');
    act(() => store.dispatch(A.setPatientSex('female')));
    expect(result.current).toBe('female');
  });

  it('shows only the open session’s queued scans while an earlier session’s scans still wait', () => {
    const { store, wrapper } = withStore();
    open(store, SESSION_A);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    store.dispatch(A.reset());
    open(store, SESSION_B);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    const { result } = renderHook(() => ({ refs: useUnuploadedScanRefs(), count: useNumUnuploadedScans() }), { wrapper });
    expect(result.current.count).toBe(1);
    expect(result.current.refs[0].taken_for).toEqual(SESSION_B);
    expect(store.getState()['scan-session-manager'].unuploaded_scan_refs).toHaveLength(2);
  });
});

describe('store consistency under a bad dispatch', () => {
  it('reports the failure to the dispatcher and keeps serving the old state', () => {
    const { store } = withStore();
    const listener = vi.fn();
    store.subscribe(listener);
    const before: ScanSessionManagerState = store.getState()['scan-session-manager'];
    expect(() => store.dispatch(A.selectScanByIndex(0))).toThrow('Invalid scan index');
    expect(listener).not.toHaveBeenCalled();
    expect(store.getState()['scan-session-manager']).toBe(before);
    expect(before).toEqual(createInitialScanSessionManagerState(before.running_status.timestamp));
  });
});
