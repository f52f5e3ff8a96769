import { createDefaultTab } from '@quorvane/common';
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SCAN_SESSION_MANAGER_SLICE_NAME, scanSessionActions as A } from '../scanSessionManagerSlice';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { copyTab } from './tabOperations';
import {
  useActiveTabProfile, useAddOrganTab, useAddTab, useDeleteTab, useDeleteTabTile, useRepositionTabs,
  useSaveSessionProfileToDatabase, useSplitTabTile, useUpdateTileComponentOptions,
} from './workspaceHooks';

function withTabs(names: string[], active?: number) {
  const harness = createWorkspaceHarness();
  const tabs = names.map((name) => ({ ...createDefaultTab(), tab_name: name }));
  harness.store.dispatch(A.setScanSessionTabs(tabs));
  if (active !== undefined) harness.store.dispatch(A.updateActiveSessionTabProfile(tabs[active].tab_id));
  const slice = () => harness.store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
  return { ...harness, tabs, slice, names: () => slice().session_tab_profiles.map((tab) => tab.tab_name) };
}

const hooks = () => ({
  add: useAddTab(),
  organ: useAddOrganTab(),
  deleteTab: useDeleteTab(),
  move: useRepositionTabs(),
  split: useSplitTabTile(),
  deleteTile: useDeleteTabTile(),
  active: useActiveTabProfile(),
  save: useSaveSessionProfileToDatabase(),
});

describe('tab operations through the store', () => {
  it('hands the deleted tab\'s place to its neighbour, so a tab stays shown', () => {
    const { Wrapper, tabs, slice, names } = withTabs(['A', 'B', 'C'], 1);
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    act(() => result.current.deleteTab());
    expect(names()).toEqual(['A', 'C']);
    expect(slice().active_session_tab_profile).toBe(tabs[2].tab_id);
    act(() => result.current.deleteTab());
    expect(slice().active_session_tab_profile).toBe(tabs[0].tab_id);
    act(() => result.current.deleteTab());
    expect(slice()).toMatchObject({ session_tab_profiles: [], active_session_tab_profile: null });
    act(() => result.current.add());
    expect(names()).toEqual(['New Tab']);
    expect(result.current.active?.tab_name).toBe('New Tab');
  });

  it('appends blank tabs and copies without changing the active tab, and adds one organ tab', () => {
    const { Wrapper, tabs, slice, names } = withTabs(['A', 'Scan Viewer', 'B'], 0);
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    act(() => result.current.add(tabs[2]));
    act(() => result.current.organ());
    act(() => result.current.organ());
    expect(names()).toEqual(['A', 'Scan Viewer', 'Organ Viewer', 'B', 'Copy of B']);
    expect(slice().active_session_tab_profile).toBe(tabs[0].tab_id);
  });

  it('tells the user why a move is refused and leaves the order', () => {
    const { Wrapper, names, toastTexts } = withTabs(['A', 'B'], 0);
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    act(() => result.current.move('up'));
    act(() => result.current.move('down'));
    expect(names()).toEqual(['B', 'A']);
    expect(toastTexts()).toEqual(['Invalid move or out of bounds']);
  });

  it('splits a tile of the active tab and refuses to delete the only one', () => {
    const { Wrapper, slice, toastTexts } = withTabs(['A'], 0);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    const only = result.current.active!.layout.tiles[0].tile_id;
    expect(() => result.current.deleteTile(only)).toThrow('Cannot delete the only tile in a tab.');
    act(() => result.current.split(only, 'row'));
    act(() => result.current.split('not-a-tile', 'row'));
    const [tab] = slice().session_tab_profiles;
    expect(tab.layout.mosaic_layout).toEqual({ direction: 'row', first: only, second: tab.layout.tiles[1].tile_id, splitPercentage: 50 });
    // The second toast, the cause, is shown by development (and test) builds only.
    expect(toastTexts()).toEqual(['Failed to split tile', 'Tile with ID not-a-tile not found in active tab']);
  });

  it('replaces a tile\'s options only, keeping its id and component', () => {
    const { Wrapper, slice, tabs } = withTabs(['A'], 0);
    const tile_id = tabs[0].layout.tiles[0].tile_id;
    const { result } = renderHook(() => useUpdateTileComponentOptions(tile_id), { wrapper: Wrapper });
    act(() => result.current({ component: 'HISTOGRAM' }));
    expect(slice().session_tab_profiles[0].layout.tiles).toEqual([{ tile_id, component_id: 'SELECT_COMPONENT', component_options: { component: 'HISTOGRAM' } }]);
  });
});

describe('saving the profile', () => {
  it('sends the whole tab list as the global default', async () => {
    const { Wrapper, procedures, tabs, toastTexts } = withTabs(['A', 'B'], 0);
    procedures['scan_sessions.save_session_profile'] = vi.fn(async () => undefined);
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    await act(() => result.current.save({ global: true }, 'Default Profile'));
    expect(procedures['scan_sessions.save_session_profile']).toHaveBeenCalledWith({ tabs, profile_name: 'Default Profile', ownership: { global: true } });
    expect(toastTexts()).toEqual(['Saved session profile']);
  });

  it.each([
    ['a tab named over 64 characters', (tab: ReturnType<typeof createDefaultTab>) => ({ ...tab, tab_name: 'x'.repeat(65) })],
    ['a tree naming a tile the tab does not hold', (tab: ReturnType<typeof createDefaultTab>) => ({
      ...tab,
      layout: { ...tab.layout, mosaic_layout: { direction: 'row' as const, first: tab.layout.tiles[0].tile_id, second: crypto.randomUUID(), splitPercentage: 50 } },
    })],
  ])('never sends a profile holding %s', async (_, spoil) => {
    const { Wrapper, procedures, store, tabs, toastTexts } = withTabs(['A'], 0);
    store.dispatch(A.setScanSessionTabs([spoil(tabs[0])]));
    procedures['scan_sessions.save_session_profile'] = vi.fn(async () => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    await act(() => result.current.save({ global: true }, 'Default Profile'));
    expect(procedures['scan_sessions.save_session_profile']).not.toHaveBeenCalled();
    expect(toastTexts()[0]).toBe('Failed to save session profile');
  });

  it('reports a refusal of the server as a failure', async () => {
    const { Wrapper, procedures, toastTexts } = withTabs([copyTab(createDefaultTab(), crypto.randomUUID()).tab_name], 0);
    procedures['scan_sessions.save_session_profile'] = vi.fn(async () => {
      throw new Error('Administrator role required');
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(hooks, { wrapper: Wrapper });
    await act(() => result.current.save({ global: true }, 'Default Profile'));
    expect(toastTexts()[0]).toBe('Failed to save session profile');
  });
});
