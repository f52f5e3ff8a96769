import { TRPC_Provider } from '@quorvane/trpc-client';
import type { ReactNode } from 'react';
import { ToastsProvider } from '../contexts/toasts';
import { IconFontProvider } from '../design/icons/IconFontProvider';
import { AuthProvider, asApiClientSession, useAuth } from '../features/auth';
import { BiologicalAgeInferenceClientProvider } from '../features/inference';
import { QuorvaneReduxStoreProvider } from '../store';
import { SafeArea } from './SafeArea';

/** The API client reads the identity session it sits in. */
function SessionApiClientProvider({ children }: { children?: ReactNode }) {
  const auth = useAuth();
  return <TRPC_Provider auth={asApiClientSession(auth)}>{children}</TRPC_Provider>;
}

/**
 * Every page is drawn inside this stack. The route guard comes with the
 * identity provider and stays outside the API client, the store and the
 * toasts, which it does not use.
 */
export function Provider({ children }: { children?: ReactNode }) {
  return (
    <SafeArea>
      <AuthProvider>
        <SessionApiClientProvider>
          <BiologicalAgeInferenceClientProvider>
            <QuorvaneReduxStoreProvider>
              <ToastsProvider>
                {children}
                <IconFontProvider />
              </ToastsProvider>
            </QuorvaneReduxStoreProvider>
          </BiologicalAgeInferenceClientProvider>
        </SessionApiClientProvider>
      </AuthProvider>
    </SafeArea>
  );
}
