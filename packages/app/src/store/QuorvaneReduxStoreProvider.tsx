import { useState, type ReactNode } from 'react';
import { Provider } from 'react-redux';
import { makeStore } from './makeStore';

/** Creates the store on its first render and keeps it for the life of the page. */
export function QuorvaneReduxStoreProvider({ children }: { children: ReactNode }) {
  const [store] = useState(makeStore);
  return <Provider store={store}>{children}</Provider>;
}
