import { act, render } from '@testing-library/react';
import { createRef, type RefObject } from 'react';
import { Provider } from 'react-redux';
import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastsContext } from '../../contexts/toasts';
import { FakeNativeBridge } from '../../test/fakeNativeBridge';
import { makeStore } from '../../store/makeStore';
import { scanSessionActions as A } from './scanSessionManagerSlice';
import { SESSION_A, makeSerializedMatrix } from './testing/fixtures';
import { SessionLogicEffectsComponent, type LoopTimerRef } from './useSessionControlLoopsEffect';

let bridge: FakeNativeBridge;
let restore: () => void;
beforeEach(() => {
  vi.useFakeTimers({ now: 1_750_000_000_000 });
  bridge = new FakeNativeBridge().handle('run_kestrin_usb_test', () => makeSerializedMatrix());
  restore = bridge.install();
});
afterEach(() => {
  restore();
  vi.useRealTimers();
});

function renderWorkspaceLoops() {
  const store = makeStore();
  store.dispatch(A.setSessionID(SESSION_A.session_id));
  store.dispatch(A.setPatientID(SESSION_A.patient_id));
  store.dispatch(A.setClinicID(SESSION_A.clinic_id));
  const upload = vi.fn(async () => ({}));
  const trpc = {
    initialized: true,
    getClient: () => ({ scans: { upload: { mutate: upload } }, scan_tags: { tag_scan: { mutate: vi.fn() } } }),
    acquireAccessToken: vi.fn(),
    setAuth: vi.fn(),
  } as unknown as Quorvane_tRPC_Context;
  const createToast = vi.fn();
  const refs = { controlLoopTimerRef: createRef(), scanUploadLoopTimerRef: createRef(), tagUploadLoopTimerRef: createRef() } as Record<string, RefObject<unknown>>;
  const view = render(
    <Provider store={store}>
      <TRPC_Context.Provider value={trpc}>
        <ToastsContext.Provider value={{ createToast }}>
          <SessionLogicEffectsComponent
            controlLoopTimerRef={refs.controlLoopTimerRef as LoopTimerRef}
            scanUploadLoopTimerRef={refs.scanUploadLoopTimerRef as LoopTimerRef}
            tagUploadLoopTimerRef={refs.tagUploadLoopTimerRef as LoopTimerRef}
          />
        </ToastsContext.Provider>
      </TRPC_Context.Provider>
    </Provider>,
  );
  return { store, upload, refs, view };
}

const scans = () => bridge.invocations.filter((i) => i.command === 'run_kestrin_usb_test').length;

describe('SessionLogicEffectsComponent', () => {
  it('runs the three timers while it exists, hands them to the screen, and stops them when it goes', async () => {
    const { store, upload, refs, view } = renderWorkspaceLoops();
    expect(Object.values(refs).every((ref) => ref.current !== null)).toBe(true);

    act(() => store.dispatch(A.setShouldStartNewScans(true)));
    await act(() => vi.advanceTimersByTimeAsync(1250));
    expect(scans()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(750));
    expect(upload).toHaveBeenCalledTimes(1);

    view.unmount();
    expect(Object.values(refs).every((ref) => ref.current === null)).toBe(true);
    // Nothing is scanned or uploaded while no workspace is open; the queue stays in the store.
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(scans()).toBe(1);
    expect(upload).toHaveBeenCalledTimes(1);
    expect(store.getState()['scan-session-manager'].unuploaded_scan_refs).toHaveLength(1);
  });

  it('restarts all three timers when the open session changes, the first tick a full interval later', async () => {
    const { store, refs } = renderWorkspaceLoops();
    const before = refs.controlLoopTimerRef.current;
    act(() => store.dispatch(A.setShouldStartNewScans(true)));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    act(() => store.dispatch(A.setSessionID('9a9a9a9a-0000-4000-8000-000000000009')));
    expect(refs.controlLoopTimerRef.current).not.toBe(before);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(scans()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(scans()).toBe(1);
  });
});
