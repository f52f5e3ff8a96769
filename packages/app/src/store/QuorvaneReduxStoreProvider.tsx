import { useEffect, useState, type ReactNode } from 'react';
import { Provider } from 'react-redux';
import { warnBeforeLosingQueuedScans } from '../features/scan_session/warnBeforeLosingQueuedScans';
import { makeStore } from './makeStore';

/**
 * Creates the store on its first render and keeps it for the life of the page.
 * The page asks before it is closed or left while scans are still unsent.
 */
export function QuorvaneReduxStoreProvider({ children }: { children: ReactNode }) {
  const [store] = useState(makeStore);
  useEffect(() => warnBeforeLosingQueuedScans(store), [store]);
  return <Provider store={store}>{children}</Provider>;
}
