import { useEffect, useRef } from 'react';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { authenticate } from '../auth/authenticate';
import { useAuth } from '../auth/useAuth';

/**
 * Where the route guard sends a signed-out visitor of a screen that needs
 * sign-in: it starts the hosted sign-in at once, without the version gate.
 */
export function LoginPage() {
  const auth = useAuth();
  const started = useRef(false);
  useEffect(() => {
    // One redirect per visit: a second one would start a second sign-in
    // transaction and make the provider's answer to the first unusable.
    if (started.current || auth.isLoading || auth.isAuthenticated) return;
    started.current = true;
    authenticate({ loginWithRedirect: auth.loginWithRedirect, authenticate_type: 'login' }).catch((error: unknown) => {
      console.error(error);
      started.current = false;
    });
  });
  return <LoadingPage />;
}
