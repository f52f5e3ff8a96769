import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef } from 'react';
import { useToast } from '../../contexts/toasts';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Page } from '../../design/frame/Page';
import { useInAppNavigate } from '../../design/navigation';
import { getClinicPatientsBrowserUrl } from '../../hooks/clinicUrls';
import { getMyClinics } from '../../hooks/myClinics';
import { isDevelopmentBuild } from '../../utils/buildSettings';
import { useAuth } from '../auth/useAuth';

/** After sign-in: a member of exactly one clinic goes to its patients, anyone else to the dashboard. */
export function OnLoginSuccessScreen() {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const latest = useRef({ auth, trpc, createToast, navigate });
  latest.current = { auth, trpc, createToast, navigate };

  useEffect(() => {
    if (!auth.isAuthenticated || !trpc.initialized) return;
    let current = true;
    const { auth: session, trpc: api, createToast: toast, navigate: go } = latest.current;
    getMyClinics(api, session).then(
      ({ rows: clinics, unreadable }) => {
        if (!current) return;
        // A clinic that could not be shown still counts: the dashboard says so.
        if (clinics.length === 1 && unreadable === 0) {
          toast({ message: 'Logged in successfully! Redirecting you to your clinic...', variant: 'success' });
          go(getClinicPatientsBrowserUrl(clinics[0].clinic_id));
          return;
        }
        if (isDevelopmentBuild()) {
          toast({
            message: '[DEV] You are in multiple clinics! Sending you to your account page to pick one...',
            variant: 'primary',
          });
        }
        go('/dashboard');
      },
      (error: unknown) => {
        if (!current) return;
        if (isDevelopmentBuild()) {
          console.error(error);
          toast({
            message: '[DEV] Error loading your clinics; sending you to dashboard instead of directly to clinic page.',
            variant: 'failure',
          });
        }
        go('/dashboard');
      },
    );
    return () => {
      current = false;
    };
  }, [auth.isAuthenticated, trpc.initialized]);

  return (
    <Page currentHref="/auth/on-login-success">
      <LoadingPage />
    </Page>
  );
}
