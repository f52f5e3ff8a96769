import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A } from '../features/scan_session/scanSessionManagerSlice';
import { ASSESSMENT, SESSION_A, makeSerializedMatrix } from '../features/scan_session/testing/fixtures';
import { useAppStore } from './hooks';
import { QuorvaneReduxStoreProvider } from './QuorvaneReduxStoreProvider';
import type { QuorvaneAppReduxStore } from './makeStore';

// Closing the window (or leaving the page) asks the page first: does it say
// "stay" while work would be lost, and only then?
function pageAsksToStay(): boolean {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

function mountedStore() {
  let store: QuorvaneAppReduxStore | undefined;
  function Probe() {
    store = useAppStore();
    return null;
  }
  const view = render(
    <QuorvaneReduxStoreProvider>
      <Probe />
    </QuorvaneReduxStoreProvider>,
  );
  return { store: store!, view };
}

function openSession(store: QuorvaneAppReduxStore) {
  store.dispatch(A.setSessionID(SESSION_A.session_id));
  store.dispatch(A.setPatientID(SESSION_A.patient_id));
  store.dispatch(A.setClinicID(SESSION_A.clinic_id));
  store.dispatch(A.setAssessmentDetails(ASSESSMENT));
}

describe('leaving the page with scans not yet on the server', () => {
  // The question's wording depends on the build; the web build's is enough here.
  beforeEach(() => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  });
  afterEach(() => {
    vi.unstubAllEnvs();
  });

  it.each([
    { held: 'nothing', asks: false, make: () => undefined },
    { held: 'a scan under way', asks: true, make: (s: QuorvaneAppReduxStore) => void s.dispatch(A.setRunning(true)) },
    { held: 'a queued scan', asks: true, make: (s: QuorvaneAppReduxStore) => void s.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 }))) },
    {
      held: 'an uploaded scan only',
      asks: false,
      make: (s: QuorvaneAppReduxStore) => {
        s.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 })));
        s.dispatch(A.setScanUploaded(s.getState()['scan-session-manager'].unuploaded_scan_refs[0]!.scan_id));
      },
    },
    {
      held: 'a queued tag of an uploaded scan',
      asks: true,
      make: (s: QuorvaneAppReduxStore) => {
        s.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 })));
        const { scan_id } = s.getState()['scan-session-manager'].unuploaded_scan_refs[0]!;
        s.dispatch(A.setScanUploaded(scan_id));
        s.dispatch(A.addTagToScan({ scan_id, tag: ASSESSMENT.tags[0]!.name }));
      },
    },
  ])('with $held the page asks to stay: $asks', ({ make, asks }) => {
    const { store, view } = mountedStore();
    openSession(store);
    make(store);
    expect(pageAsksToStay()).toBe(asks);
    view.unmount();
  });

  it('stops asking once the queue is sent, and when the page is gone', () => {
    const { store, view } = mountedStore();
    openSession(store);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 })));
    expect(pageAsksToStay()).toBe(true);
    store.dispatch(A.setScanUploaded(store.getState()['scan-session-manager'].unuploaded_scan_refs[0]!.scan_id));
    expect(pageAsksToStay()).toBe(false);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 2 })));
    view.unmount();
    expect(pageAsksToStay()).toBe(false);
  });
});
