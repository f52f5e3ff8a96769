import { act, fireEvent, render, renderHook, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SCAN_SESSION_MANAGER_SLICE_NAME, scanSessionActions as A } from '../scanSessionManagerSlice';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { ScanSessionTabMosaicTileComponent } from './ScanSessionTabMosaicTileComponent';
import type { TabProfile, TileDefinition } from './tabOperations';
import { useLayoutControlsActions } from './useLayoutControlsActions';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const [T1, T2, TAB] = [1, 2, 100].map(id);

function workspaceWith(tiles: TileDefinition[]) {
  const harness = createWorkspaceHarness();
  const tab: TabProfile = {
    tab_id: TAB,
    tab_name: 'Tab',
    layout: { tiles, mosaic_layout: { direction: 'row', first: T1, second: T2, splitPercentage: 50 } },
  };
  harness.store.dispatch(A.setScanSessionTabs([tab]));
  harness.store.dispatch(A.updateActiveSessionTabProfile(TAB));
  const activeTiles = () => harness.store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME].session_tab_profiles[0].layout;
  return { ...harness, tab, activeTiles };
}

const notes = (tile_id: string): TileDefinition => ({ tile_id, component_id: 'SESSION_NOTES', component_options: {} });

async function chooseFromTileMenu(frame: HTMLElement, row: string) {
  await act(async () => {
    fireEvent.keyDown(within(frame).getByRole('button', { name: 'Tile menu' }), { key: 'Enter' });
  });
  await act(async () => {
    fireEvent.click(await screen.findByRole('menuitem', { name: row }));
  });
}

describe('a tile that cannot be shown', { timeout: 60_000 }, () => {
  it.each<[string, TileDefinition[]]>([
    ['a component id outside the catalog', [notes(T1), { tile_id: T2, component_id: 'NO_SUCH_VIEW' as never, component_options: {} }]],
    ['a place in the tree without its tile', [notes(T1)]],
  ])('keeps its frame and menu for %s, from which it can be replaced or deleted', async (_, tiles) => {
    const { Wrapper, tab, activeTiles } = workspaceWith(tiles);
    const drawn = render(<ScanSessionTabMosaicTileComponent tile_id={T2} tab_id={TAB} tiles={tab.layout.tiles} clinic_id={id(7)} />, { wrapper: Wrapper });
    const frame = document.getElementById(`tile-layout-${T2}`)!;
    expect(within(frame).getByText('This tile cannot be shown')).toBeTruthy();
    // A copy of a broken tile would be broken too: its menu offers no split.
    await act(async () => {
      fireEvent.keyDown(within(frame).getByRole('button', { name: 'Tile menu' }), { key: 'Enter' });
    });
    await screen.findByRole('menuitem', { name: 'Replace tile component' });
    expect(screen.getAllByRole('menuitem').map((row) => row.textContent?.replace(/[\uE000-\uF8FF]/g, '').trim())).toEqual(['Replace tile component', 'Delete tile']);
    await act(async () => {
      fireEvent.click(screen.getByRole('menuitem', { name: 'Replace tile component' }));
    });
    expect(activeTiles().tiles.find((tile) => tile.tile_id === T2)?.component_id).toBe('SELECT_COMPONENT');
    drawn.unmount();

    // Drawn again from the store as it now is, the broken tile can also go.
    const { Wrapper: Again, tab: brokenAgain, activeTiles: tilesAgain } = workspaceWith(tiles);
    render(<ScanSessionTabMosaicTileComponent tile_id={T2} tab_id={TAB} tiles={brokenAgain.layout.tiles} clinic_id={id(7)} />, { wrapper: Again });
    await chooseFromTileMenu(document.getElementById(`tile-layout-${T2}`)!, 'Delete tile');
    expect(tilesAgain()).toEqual({ tiles: [notes(T1)], mosaic_layout: T1 });
  });
});

describe('splitting stops at a minimum tile size', () => {
  afterEach(() => {
    document.getElementById(`tile-layout-${T1}`)?.remove();
  });

  it.each<[number, number, string[]]>([
    [740, 510, ['split-horizontal', 'split-vertical']],
    [480, 320, ['split-horizontal', 'split-vertical']],
    [479, 510, ['split-vertical']],
    [740, 319, ['split-horizontal']],
    [370, 255, []],
  ])('a %i x %i tile offers %j', (width, height, splits) => {
    const { Wrapper } = workspaceWith([notes(T1), notes(T2)]);
    const tile = document.createElement('div');
    tile.id = `tile-layout-${T1}`;
    tile.getBoundingClientRect = () => ({ width, height, x: 0, y: 0, top: 0, left: 0, right: width, bottom: height, toJSON: () => ({}) });
    document.body.append(tile);
    const { result } = renderHook(() => useLayoutControlsActions({ tile_id: T1 }), { wrapper: Wrapper });
    expect(result.current.map((row) => row.id).filter((row) => row.startsWith('split'))).toEqual(splits);
    expect(result.current.map((row) => row.id)).toContain('delete_tile');
  });
});
