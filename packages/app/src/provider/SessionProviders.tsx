import { TRPC_Provider } from '@quorvane/trpc-client';
import type { ReactNode } from 'react';
import { ToastsProvider } from '../contexts/toasts';
import { IconFontProvider } from '../design/icons/IconFontProvider';
import { asApiClientSession, useAuth } from '../features/auth/useAuth';
import { BiologicalAgeInferenceClientProvider } from '../features/inference';
import { KeptScansKeeper } from '../features/scan_session/KeptScansKeeper';
import { KeptScansStatusLine } from '../features/scan_session/KeptScansStatusLine';
import { PageStatusContext } from '../design/frame/PageStatus';
import { QuorvaneReduxStoreProvider } from '../store';

// One element for the whole run: every page's frame shows it under its navigation bar.
const PAGE_STATUS = <KeptScansStatusLine />;

/** The API client reads the identity session it sits in. */
function SessionApiClientProvider({ children }: { children?: ReactNode }) {
  const auth = useAuth();
  return <TRPC_Provider auth={asApiClientSession(auth)}>{children}</TRPC_Provider>;
}

/** What a page uses inside the identity session: API and inference clients, the state store and the toasts. */
export function SessionProviders({ children }: { children?: ReactNode }) {
  return (
    <SessionApiClientProvider>
      <BiologicalAgeInferenceClientProvider>
        <QuorvaneReduxStoreProvider>
          <ToastsProvider>
            <PageStatusContext.Provider value={PAGE_STATUS}>{children}</PageStatusContext.Provider>
            <IconFontProvider />
            <KeptScansKeeper />
          </ToastsProvider>
        </QuorvaneReduxStoreProvider>
      </BiologicalAgeInferenceClientProvider>
    </SessionApiClientProvider>
  );
}
