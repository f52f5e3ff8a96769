import type { ReactNode } from 'react';
import { AuthProvider } from '../features/auth/AuthProvider';
import { SafeArea } from './SafeArea';
import { SessionProviders } from './SessionProviders';

/**
 * Every page is drawn inside this stack. The route guard comes with the
 * identity provider and stays outside the API client, the store and the
 * toasts, which it does not use.
 */
export function Provider({ children }: { children?: ReactNode }) {
  return (
    <SafeArea>
      <AuthProvider>
        <SessionProviders>{children}</SessionProviders>
      </AuthProvider>
    </SafeArea>
  );
}
