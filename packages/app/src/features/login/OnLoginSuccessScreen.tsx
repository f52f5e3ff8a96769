import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef, useState } from 'react';
import { useToast } from '../../contexts/toasts';
import { Alert } from '../../design/feedback/Alert';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Button } from '../../design/button/Button';
import { Page } from '../../design/frame/Page';
import { useInAppNavigate } from '../../design/navigation';
import { getClinicPatientsBrowserUrl } from '../../hooks/clinicUrls';
import { getMyClinics, serverDidNotAnswer } from '../../hooks/myClinics';
import { isDevelopmentBuild } from '../../utils/buildSettings';
import { useAuth } from '../auth/useAuth';

/** How long to wait before asking a server that did not answer for the user's clinics again. */
export const CLINICS_RETRY_MS = 5_000;

export const SERVER_NOT_ANSWERING_TEXT =
  'The server is not answering. Quorvane goes on to your clinic as soon as it answers.';

/**
 * After sign-in: a member of exactly one clinic goes to its patients, anyone
 * else to the dashboard. While the server does not answer, which of the two
 * is not known: the page says so and asks again until it answers, rather
 * than leaving the user on a dashboard that would stay empty.
 */
export function OnLoginSuccessScreen() {
  const [serverAway, setServerAway] = useState(false);
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const latest = useRef({ auth, trpc, createToast, navigate });
  latest.current = { auth, trpc, createToast, navigate };

  useEffect(() => {
    if (!auth.isAuthenticated || !trpc.initialized) return;
    let current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const { auth: session, trpc: api, createToast: toast, navigate: go } = latest.current;
    const ask = () => getMyClinics(api, session).then(
      ({ rows: clinics, unreadable }) => {
        if (!current) return;
        setServerAway(false);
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
        if (serverDidNotAnswer(error)) {
          setServerAway(true);
          timer = setTimeout(ask, CLINICS_RETRY_MS);
          return;
        }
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
    void ask();
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [auth.isAuthenticated, trpc.initialized]);

  return (
    <Page currentHref="/auth/on-login-success">
      {serverAway && (
        <div className="flex flex-col items-center gap-4">
          <Alert variant="warning" message={SERVER_NOT_ANSWERING_TEXT} />
          <Button variant="outline" colorScheme="primary" label="Go to the dashboard" onPress={() => navigate('/dashboard')} />
        </div>
      )}
      <LoadingPage />
    </Page>
  );
}
