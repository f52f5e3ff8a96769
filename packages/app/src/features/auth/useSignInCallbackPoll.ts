import { useEffect, useRef } from 'react';
import type { QuorvaneAuth } from './useAuth';

export const SIGN_IN_CALLBACK_POLL_MS = 1000;

/** The provider's answer is in the address: a code or an error, with the state it was sent. */
export function addressCarriesProviderAnswer(address: string): boolean {
  const query = new URL(address).searchParams;
  return (query.has('code') || query.has('error')) && query.has('state');
}

type CallbackSession = Pick<QuorvaneAuth, 'isLoading' | 'isAuthenticated' | 'handleRedirectCallback'>;

/**
 * The callback page's poll: every second hands the current address to the
 * SDK's callback handling, which exchanges the code. A code can be exchanged
 * only once, and the SDK handles the same address itself when the page loads,
 * so a tick does nothing while an exchange is running (its own or the SDK's,
 * which shows as the session loading), once the address no longer carries the
 * provider's answer, or once signed in; a failure that arrives after the
 * session signed in is not reported.
 */
export function useSignInCallbackPoll(
  auth: CallbackSession,
  onFailure: (error: unknown) => void,
  intervalMs = SIGN_IN_CALLBACK_POLL_MS,
): void {
  const latestAuth = useRef(auth);
  latestAuth.current = auth;
  const latestOnFailure = useRef(onFailure);
  latestOnFailure.current = onFailure;
  const exchanging = useRef(false);

  useEffect(() => {
    let stopped = false;
    const timer = setInterval(() => {
      const session = latestAuth.current;
      if (exchanging.current || session.isLoading || session.isAuthenticated) return;
      const address = window.location.href;
      if (!addressCarriesProviderAnswer(address)) return;
      exchanging.current = true;
      session
        .handleRedirectCallback(address)
        .catch((error: unknown) => {
          if (!stopped && !latestAuth.current.isAuthenticated) latestOnFailure.current(error);
        })
        .finally(() => {
          exchanging.current = false;
        });
    }, intervalMs);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [intervalMs]);
}
