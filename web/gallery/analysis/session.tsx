import { Auth0Context } from '@auth0/auth0-react';
import { DataMatrix, HARDCODED_ZONES_GROUPS, type ZonesGroupDefinition } from '@quorvane/common';
import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { useState, type ReactNode } from 'react';
import { Provider } from 'react-redux';
import { SWRConfig } from 'swr';
import type { QuorvaneAuth } from '../../../packages/app/src/features/auth';
import { scanSessionActions } from '../../../packages/app/src/features/scan_session';
import {
  FIXTURE_CLINIC_ID,
  FIXTURE_SESSION_ID,
  fixtureScanRefs,
  fixtureScans,
  fixtureNoiseZonesGroup,
  fixtureZonesGroup,
} from '../../../packages/app/src/features/scan_session/analysis/testing/sessionFixture';
import { makeStore, type QuorvaneAppReduxStore } from '../../../packages/app/src/store/makeStore';

// A realistic open session without any server: the store filled as the session
// loader would fill it, a signed-in identity session, and an API client whose
// only answer is the clinic's zones groups.

export const params = new URLSearchParams(window.location.search);
export const SCAN_COUNT = Number.parseInt(params.get('scans') ?? '30', 10);

const ASSESSMENT = {
  assessment_id: '00000000-0000-4000-8000-00000000a55e',
  title: 'Baseline Check',
  objective: 'See how the patient does before treatment',
  tags: [{ name: 'Baseline' }, { name: 'After treatment' }],
  ownership: { global: true as const },
};

function fillStore(store: QuorvaneAppReduxStore) {
  store.dispatch(scanSessionActions.setSessionID(FIXTURE_SESSION_ID));
  store.dispatch(scanSessionActions.setClinicID(FIXTURE_CLINIC_ID));
  store.dispatch(scanSessionActions.setPatientName('Ada Example'));
  store.dispatch(scanSessionActions.setAssessmentDetails(ASSESSMENT));
  const matrices = fixtureScans(SCAN_COUNT);
  // Scans are checked once as they enter, as the session loader does.
  for (const matrix of matrices) new DataMatrix(matrix);
  store.dispatch(scanSessionActions.setScans({ scan_refs: fixtureScanRefs(SCAN_COUNT), scan_matrices: matrices }));
}

/** A scan finishes and is uploaded, as the session's loops do it. */
export function uploadOneMoreScan(store: QuorvaneAppReduxStore) {
  const uploaded = store.getState()['scan-session-manager'].uploaded_scan_refs.length;
  const matrix = fixtureScans(1, uploaded)[0];
  new DataMatrix(matrix);
  store.dispatch(scanSessionActions.saveCompletedScan(matrix));
  const queue = store.getState()['scan-session-manager'].unuploaded_scan_refs;
  store.dispatch(scanSessionActions.setScanUploaded(queue[queue.length - 1].scan_id));
}

const signedIn = {
  isLoading: false,
  isAuthenticated: true,
  user: { sub: 'auth0|gallery' },
  getAccessTokenSilently: async () => 'token',
} as unknown as QuorvaneAuth;

export const CLINIC_GROUPS: ZonesGroupDefinition[] = [fixtureZonesGroup(), fixtureNoiseZonesGroup()];

const api: Quorvane_tRPC_Context = {
  initialized: true,
  getClient: () => ({ zones: { list: { query: async () => CLINIC_GROUPS } } }) as never,
  acquireAccessToken: async () => 'token',
  setAuth: () => {},
};

declare global {
  interface Window {
    __analysisGallery?: { store: QuorvaneAppReduxStore; uploadOneMoreScan: () => void };
  }
}

export function AnalysisSession({ children }: { children: ReactNode }) {
  const [store] = useState(() => {
    const made = makeStore();
    fillStore(made);
    // The benchmark times the first drawing from here, apart from generating the session.
    performance.mark('analysis-session-filled');
    window.__analysisGallery = { store: made, uploadOneMoreScan: () => uploadOneMoreScan(made) };
    return made;
  });
  return (
    <SWRConfig value={{ revalidateOnFocus: false }}>
      <Auth0Context.Provider value={signedIn}>
        <TRPC_Context.Provider value={api}>
          <Provider store={store}>{children}</Provider>
        </TRPC_Context.Provider>
      </Auth0Context.Provider>
    </SWRConfig>
  );
}

export { HARDCODED_ZONES_GROUPS };
