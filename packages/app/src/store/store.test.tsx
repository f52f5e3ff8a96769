import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { scanSessionActions } from '../features/scan_session';
import { makeStore } from './makeStore';
import { useAppStore } from './hooks';
import { QuorvaneReduxStoreProvider } from './QuorvaneReduxStoreProvider';

describe('state store', () => {
  it('has exactly one slot, "scan-session-manager", and makes a fresh state per store', () => {
    const first = makeStore();
    first.dispatch(scanSessionActions.setViewOnly(true));
    expect(Object.keys(first.getState())).toEqual(['scan-session-manager']);
    expect(makeStore().getState()['scan-session-manager'].view_session_only).toBe(false);
  });

  it('keeps one store for the life of the provider', () => {
    const seen = new Set<unknown>();
    function Probe() {
      seen.add(useAppStore());
      return null;
    }
    const view = render(
      <QuorvaneReduxStoreProvider>
        <Probe />
      </QuorvaneReduxStoreProvider>,
    );
    view.rerender(
      <QuorvaneReduxStoreProvider>
        <Probe />
      </QuorvaneReduxStoreProvider>,
    );
    expect(seen.size).toBe(1);
  });
});
