import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef } from 'react';
import { useToast } from '../../contexts/toasts';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { useAppDispatch } from '../../store/hooks';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { reportError } from '../scan_session/reportError';
import { loaderBackHref, readLoaderQuery, runSessionLoader } from './prepareScanSession';

// One preparation at a time across every loader screen: a run started later
// (another session opened meanwhile) makes every earlier run write nothing.
let latestRun = 0;

/** Prepares the state store for one session, then opens the workspace. */
export function LoadScanSessionScreen() {
  const search = useCurrentQuery().toString();
  const query = readLoaderQuery(new URLSearchParams(search));
  const backHref = loaderBackHref(query);
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const dispatch = useAppDispatch();
  // The context objects are new on many renders; the run reads the latest ones
  // and starts again only when what they stand for changes.
  const latest = useRef({ auth, trpc, navigate });
  latest.current = { auth, trpc, navigate };
  const identity = auth.isLoading ? null : (auth.user?.sub ?? '');

  useEffect(() => {
    if (identity === null) return;
    const run = ++latestRun;
    const isCurrent = () => run === latestRun;
    const { auth: session, trpc: client } = latest.current;
    const goTo = (href: string) => latest.current.navigate(href);
    void runSessionLoader(readLoaderQuery(new URLSearchParams(search)), {
      trpc: client,
      auth: asApiClientSession(session),
      dispatch,
      createToast,
      reportError,
      now: Date.now,
      isCurrent,
      goBack: () => goTo(loaderBackHref(readLoaderQuery(new URLSearchParams(search)))),
      navigate: goTo,
    });
    return () => {
      if (isCurrent()) latestRun++;
    };
  }, [search, identity, trpc.initialized, createToast, dispatch]);

  return (
    <Page title="Preparing Scan Session..." titleIconName="build" currentHref="/load_scan_session" accountHref="/account" backHref={backHref}>
      <LoadingPage />
    </Page>
  );
}
