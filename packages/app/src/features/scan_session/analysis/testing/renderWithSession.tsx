import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { Provider } from 'react-redux';
import { ToastsProvider } from '../../../../contexts/toasts';
import { makeStore, type QuorvaneAppReduxStore } from '../../../../store/makeStore';

/** Draws `ui` over a fresh store, which the caller fills through the slice's actions. */
export function renderWithSession(ui: ReactNode, store: QuorvaneAppReduxStore = makeStore()) {
  const view = render(
    <ToastsProvider>
      <Provider store={store}>{ui}</Provider>
    </ToastsProvider>,
  );
  return { ...view, store };
}
