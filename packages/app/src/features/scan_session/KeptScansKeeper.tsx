import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef } from 'react';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { useAppStore } from '../../store/hooks';
import { isNativeAppEnv } from '../../utils/appEnv';
import { asApiClientSession, useAuth } from '../auth';
import { keepUnsentScans, sendKeptScans } from './keptScans';
import { keptScansStatusFor } from './keptScansStatus';

/** How long to wait before sending again the kept scans that found no server. */
export const KEPT_SCANS_RETRY_MS = 30_000;

/**
 * Desktop only: keeps every unsent scan of the page in the application's data
 * folder, and once the user is signed in sends the scans an earlier run kept
 * for that user, again every half minute while some found no server. When
 * the server answers again after that, every screen's data is asked for
 * again: a page reached during the outage shows what it could not load.
 */
export function KeptScansKeeper() {
  const store = useAppStore();
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const { mutate } = useSWRConfig();
  const native = isNativeAppEnv();
  const latest = useRef({ auth, trpc, createToast, mutate });
  latest.current = { auth, trpc, createToast, mutate };

  useEffect(
    () => (native ? keepUnsentScans(store, undefined, { userId: () => latest.current.auth.user?.sub }) : undefined),
    [native, store],
  );

  const signedIn = auth.isAuthenticated && trpc.initialized;
  const userId = signedIn ? auth.user?.sub : undefined;
  useEffect(() => {
    if (!native || !signedIn) return;
    const status = keptScansStatusFor(store);
    const toldUnreadable = new Set<string>();
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = async () => {
      let left = 0;
      const { auth, trpc, createToast, mutate } = latest.current;
      try {
        const result = await sendKeptScans({ store, trpc, auth: asApiClientSession(auth), userId, createToast, toldUnreadable });
        left = result.left;
        if (stopped) return;
        const wasAway = status.get().serverAway;
        status.update({ waitingFromEarlier: Math.max(0, result.left), ofOtherUsers: result.ofOtherUsers, serverAway: result.serverAway });
        if (wasAway && !result.serverAway) void mutate(() => true);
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
      status.update({ waitingFromEarlier: 0, ofOtherUsers: 0, serverAway: false });
    };
  }, [native, signedIn, userId, store]);
  return null;
}
