import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef } from 'react';
import { useToast } from '../../contexts/toasts';
import { useAppStore } from '../../store/hooks';
import { isNativeAppEnv } from '../../utils/appEnv';
import { asApiClientSession, useAuth } from '../auth';
import { keepUnsentScans, sendKeptScans } from './keptScans';

/** How long to wait before sending again the kept scans that found no server. */
export const KEPT_SCANS_RETRY_MS = 30_000;

/**
 * Desktop only: keeps every unsent scan of the page in the application's data
 * folder, and once the user is signed in sends the scans an earlier run left
 * there, again every half minute while some found no server.
 */
export function KeptScansKeeper() {
  const store = useAppStore();
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const native = isNativeAppEnv();
  const latest = useRef({ auth, trpc, createToast });
  latest.current = { auth, trpc, createToast };

  useEffect(() => (native ? keepUnsentScans(store) : undefined), [native, store]);

  const signedIn = auth.isAuthenticated && trpc.initialized;
  useEffect(() => {
    if (!native || !signedIn) return;
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = async () => {
      let left = 0;
      try {
        const { auth, trpc, createToast } = latest.current;
        left = await sendKeptScans({ store, trpc, auth: asApiClientSession(auth), createToast });
      } catch (failure) {
        console.error('Could not send the scans kept on this computer', failure);
        left = 1;
      }
      if (!stopped && left !== 0) timer = setTimeout(() => void run(), KEPT_SCANS_RETRY_MS);
    };
    void run();
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [native, signedIn, store]);
  return null;
}
