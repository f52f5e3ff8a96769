import { screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { makeStore } from '../../../store/makeStore';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { ZonesEquationGraphComponent } from './catalogComponents';
import { FIXTURE_CLINIC_ID, FIXTURE_SESSION_ID, fixtureId, fixtureScanRefs, fixtureScans } from './testing/sessionFixture';
import { renderWithSession } from './testing/renderWithSession';

beforeEach(() => {
  // jsdom lays nothing out; the graph's measuring needs only the observer to exist.
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      disconnect() {}
    },
  );
});

function session({ ids = true, scans = 0 }) {
  const store = makeStore();
  if (ids) {
    store.dispatch(scanSessionActions.setSessionID(FIXTURE_SESSION_ID));
    store.dispatch(scanSessionActions.setClinicID(FIXTURE_CLINIC_ID));
  }
  store.dispatch(scanSessionActions.setScans({ scan_refs: fixtureScanRefs(scans), scan_matrices: fixtureScans(scans) }));
  return store;
}

const props = (component_options: Record<string, unknown>) => ({
  tile_id: fixtureId(1),
  tab_id: fixtureId(2),
  clinic_id: FIXTURE_CLINIC_ID,
  component_options,
});

describe('zone equation graph tile', () => {
  it.each<[string, { ids?: boolean; scans?: number }, Record<string, unknown>, (container: HTMLElement) => void]>([
    ['waits for the session', { ids: false, scans: 3 }, { graph_view_mode: fixtureId(9) }, () => expect(screen.getByRole('progressbar')).toBeTruthy()],
    ['asks for a second scan', { scans: 1 }, { graph_view_mode: fixtureId(9) }, () => expect(screen.getByText('Take at least 2 scans to see the conductivity graph.')).toBeTruthy()],
    ['asks for its settings without a group', { scans: 2 }, {}, () => expect(screen.getByRole('button', { name: /Update tile settings/ })).toBeTruthy()],
    ['asks for its settings when the options fail their schema', { scans: 2 }, { graph_view_mode: 7 }, () => expect(screen.getByRole('button', { name: /Update tile settings/ })).toBeTruthy()],
    ['keeps a skeleton while the group is not found', { scans: 2 }, { graph_view_mode: fixtureId(9) }, (container) => expect(container.querySelector('[data-skeleton]')).not.toBeNull()],
  ])('%s', (_, state, options, check) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { container } = renderWithSession(<ZonesEquationGraphComponent {...props(options)} />, session(state));
    check(container);
  });

  it('opens the tile settings from its placeholder', () => {
    const store = session({ scans: 2 });
    const dispatch = vi.spyOn(store, 'dispatch');
    renderWithSession(<ZonesEquationGraphComponent {...props({})} />, store);
    screen.getByRole('button', { name: /Update tile settings/ }).click();
    expect(dispatch).toHaveBeenCalledWith(scanSessionActions.setUpdateTileComponentSettingsDialogOpen(fixtureId(1)));
  });
});
