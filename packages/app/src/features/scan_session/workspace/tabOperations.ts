// The workspace's tab list and tile trees as pure functions: each takes the
// current tabs (or one tab) and returns new ones, or throws an error naming
// the cause and leaves its input untouched. The hooks in workspaceHooks.ts
// dispatch their results; these functions never touch the store.
import {
  MAX_SESSION_TABS,
  scanSessionTabProfileDefinitionSchema,
  TOO_MANY_TABS_MESSAGE,
  type MosaicLayout,
  type ScanSessionTabProfileDefinition,
  type ScanSessionTabTileDefinition,
} from '@quorvane/common';

export type TabProfile = ScanSessionTabProfileDefinition;
export type TileDefinition = ScanSessionTabTileDefinition;
export type SplitDirection = 'row' | 'column';
export type TabMoveDirection = 'up' | 'down';

/** The longest tab name the tab schema accepts. */
export const TAB_NAME_MAX_LENGTH = 64;
export const ORGAN_TAB_NAME = 'Organ Viewer';
export const SCAN_VIEWER_TAB_NAME = 'Scan Viewer';
const ORGAN_TAB_FIRST_SPLIT = 41.18581259925887;

export const isSplitNode = (tree: MosaicLayout): tree is Exclude<MosaicLayout, string> => typeof tree !== 'string';

/** The tile ids of a tree, left (or upper) part first. */
export function treeLeaves(tree: MosaicLayout): string[] {
  return isSplitNode(tree) ? [...treeLeaves(tree.first), ...treeLeaves(tree.second)] : [tree];
}

/** Every leaf equal to `tile_id` becomes a split whose first part keeps the tile and whose second holds `new_tile_id`. */
export function splitTree(tree: MosaicLayout, tile_id: string, new_tile_id: string, direction: SplitDirection): MosaicLayout {
  if (!isSplitNode(tree)) {
    return tree === tile_id ? { direction, first: tile_id, second: new_tile_id, splitPercentage: 50 } : tree;
  }
  return {
    ...tree,
    first: splitTree(tree.first, tile_id, new_tile_id, direction),
    second: splitTree(tree.second, tile_id, new_tile_id, direction),
  };
}

/** The tree without the leaf `tile_id`: the leaf's sibling (a leaf or a whole subtree) takes their parent's place. */
export function removeFromTree(tree: MosaicLayout, tile_id: string): MosaicLayout {
  if (!isSplitNode(tree)) return tree;
  if (tree.first === tile_id) return tree.second;
  if (tree.second === tile_id) return tree.first;
  return { ...tree, first: removeFromTree(tree.first, tile_id), second: removeFromTree(tree.second, tile_id) };
}

/**
 * The name of a duplicated tab. The tab schema allows 64 characters, and a
 * profile holding a longer name fails its check as a whole (every later
 * session would then fall back to the default profile), so the copy's name
 * is cut to fit, never in the middle of a character.
 */
export function copyTabName(name: string): string {
  let copy = `Copy of ${name}`;
  while (copy.length > TAB_NAME_MAX_LENGTH) copy = Array.from(copy).slice(0, -1).join('');
  return copy;
}

export function copyTab(tab: TabProfile, tab_id: string): TabProfile {
  return { ...tab, tab_id, tab_name: copyTabName(tab.tab_name) };
}

export function organTab(ids: { tab_id: string; body: string; chart: string; pie: string }): TabProfile {
  return {
    tab_id: ids.tab_id,
    tab_name: ORGAN_TAB_NAME,
    layout: {
      tiles: [
        { tile_id: ids.body, component_id: 'BODY_3D_VIEW', component_options: {} },
        { tile_id: ids.chart, component_id: 'ORGAN_VALUE_CHART', component_options: {} },
        { tile_id: ids.pie, component_id: 'ORGAN_VALUE_PIE', component_options: {} },
      ],
      mosaic_layout: {
        direction: 'row',
        splitPercentage: ORGAN_TAB_FIRST_SPLIT,
        first: ids.body,
        second: { direction: 'column', first: ids.chart, second: ids.pie, splitPercentage: 50 },
      },
    },
  };
}

export const hasOrganTab = (tabs: readonly TabProfile[]) => tabs.some((tab) => tab.tab_name === ORGAN_TAB_NAME);

/** The organ tab goes right after the first "Scan Viewer" tab, or last when there is none. */
export function insertOrganTab(tabs: readonly TabProfile[], organ: TabProfile): TabProfile[] {
  const scanViewer = tabs.findIndex((tab) => tab.tab_name === SCAN_VIEWER_TAB_NAME);
  const at = scanViewer < 0 ? tabs.length : scanViewer + 1;
  return [...tabs.slice(0, at), organ, ...tabs.slice(at)];
}

export function removeTab(tabs: readonly TabProfile[], tab_id: string): TabProfile[] {
  return tabs.filter((tab) => tab.tab_id !== tab_id);
}

/** The tab that takes a deleted tab's place in the strip: the one after it, else the one before. */
export function neighbourAfterRemoval(tabs: readonly TabProfile[], tab_id: string): string | null {
  const at = tabs.findIndex((tab) => tab.tab_id === tab_id);
  if (at < 0) return null;
  return tabs[at + 1]?.tab_id ?? tabs[at - 1]?.tab_id ?? null;
}

export class TabMoveError extends Error {}

/** Swaps the active tab with its neighbour; the messages are the ones the user is shown. */
export function repositionTab(tabs: readonly TabProfile[], active_id: string | null, direction: TabMoveDirection): TabProfile[] {
  if (!active_id) throw new TabMoveError('No active tab to reposition');
  const at = tabs.findIndex((tab) => tab.tab_id === active_id);
  if (at < 0) throw new TabMoveError('Active tab not found in profiles');
  const other = direction === 'up' ? at - 1 : at + 1;
  if (other < 0 || other >= tabs.length) throw new TabMoveError('Invalid move or out of bounds');
  const moved = [...tabs];
  [moved[at], moved[other]] = [moved[other], moved[at]];
  return moved;
}

function findTile(tab: TabProfile, tile_id: string): TileDefinition | undefined {
  return tab.layout.tiles.find((tile) => tile.tile_id === tile_id);
}

/** A copy of the tile (same component and options) under `new_tile_id`; the original keeps the left or upper half. */
export function splitTabTile(tab: TabProfile, tile_id: string, direction: SplitDirection, new_tile_id: string): TabProfile {
  if (direction !== 'row' && direction !== 'column') throw new Error(`Invalid split direction: ${String(direction)}`);
  const tile = findTile(tab, tile_id);
  if (!tile) throw new Error(`Tile with ID ${tile_id} not found in active tab`);
  if (!treeLeaves(tab.layout.mosaic_layout).includes(tile_id)) {
    throw new Error(`Tile with ID ${tile_id} is not in the active tab's layout`);
  }
  return {
    ...tab,
    layout: {
      tiles: [...tab.layout.tiles, { ...tile, tile_id: new_tile_id }],
      mosaic_layout: splitTree(tab.layout.mosaic_layout, tile_id, new_tile_id, direction),
    },
  };
}

/**
 * A place in the tree whose tile is missing from the tab's tiles (a stored
 * profile can hold one): it draws as a broken tile, and can be removed or
 * given a component like any other.
 */
function isOrphanLeaf(tab: TabProfile, tile_id: string): boolean {
  return !findTile(tab, tile_id) && treeLeaves(tab.layout.mosaic_layout).includes(tile_id);
}

export function deleteTabTile(tab: TabProfile, tile_id: string): TabProfile {
  if (isOrphanLeaf(tab, tile_id)) {
    if (!isSplitNode(tab.layout.mosaic_layout)) throw new Error('Cannot delete the only tile in a tab.');
    return withLayoutTree(tab, removeFromTree(tab.layout.mosaic_layout, tile_id));
  }
  if (tab.layout.tiles.length <= 1) throw new Error('Cannot delete the only tile in a tab.');
  if (!findTile(tab, tile_id)) throw new Error(`Tile with ID ${tile_id} not found in active tab`);
  return {
    ...tab,
    layout: {
      tiles: tab.layout.tiles.filter((tile) => tile.tile_id !== tile_id),
      mosaic_layout: removeFromTree(tab.layout.mosaic_layout, tile_id),
    },
  };
}

/** Replaces the tile with the same id, in its place. */
export function replaceTabTile(tab: TabProfile, tile: TileDefinition): TabProfile {
  if (typeof tile?.tile_id !== 'string' || tile.tile_id === '') throw new Error('Failed to find tile to update in tab');
  const at = tab.layout.tiles.findIndex((existing) => existing.tile_id === tile.tile_id);
  if (at < 0) throw new Error(`Failed to find a tile to update with ID: ${tile.tile_id}`);
  const tiles = [...tab.layout.tiles];
  tiles[at] = tile;
  return { ...tab, layout: { ...tab.layout, tiles } };
}

export function chooserTile(tile_id: string): TileDefinition {
  return { tile_id, component_id: 'SELECT_COMPONENT', component_options: {} };
}

/** The tile turned back into the component chooser, in its place; a place without a tile gets a chooser tile. */
export function reinitializeTabTile(tab: TabProfile, tile_id: string): TabProfile {
  if (isOrphanLeaf(tab, tile_id)) return { ...tab, layout: { ...tab.layout, tiles: [...tab.layout.tiles, chooserTile(tile_id)] } };
  if (!findTile(tab, tile_id)) throw new Error('Failed to find tile in active tab');
  return replaceTabTile(tab, chooserTile(tile_id));
}

export function withLayoutTree(tab: TabProfile, mosaic_layout: MosaicLayout): TabProfile {
  return { ...tab, layout: { tiles: tab.layout.tiles, mosaic_layout } };
}

/**
 * Where a tab's tree and its tiles disagree: a leaf naming no tile, a leaf
 * used twice, a tile missing from the tree. The tab schema does not check
 * this, and a profile saved with such a tab would draw empty or lost tiles.
 */
export function tabLayoutDisagreements(tab: TabProfile): string[] {
  const problems: string[] = [];
  const tiles = new Set(tab.layout.tiles.map((tile) => tile.tile_id));
  const seen = new Set<string>();
  for (const leaf of treeLeaves(tab.layout.mosaic_layout)) {
    if (!tiles.has(leaf)) problems.push(`Layout of tab "${tab.tab_name}" names a missing tile ${leaf}`);
    else if (seen.has(leaf)) problems.push(`Layout of tab "${tab.tab_name}" shows tile ${leaf} twice`);
    seen.add(leaf);
  }
  for (const tile of tiles) {
    if (!seen.has(tile)) problems.push(`Tile ${tile} of tab "${tab.tab_name}" is missing from its layout`);
  }
  return problems;
}

/** Every problem that would make a saved profile unusable: the tab schema's, the tree's, and an empty list. */
export function tabListProblems(tabs: readonly TabProfile[]): string[] {
  if (tabs.length === 0) return ['A profile needs at least one tab'];
  // The server holds a profile to as many tabs, and would refuse the save.
  if (tabs.length > MAX_SESSION_TABS) return [TOO_MANY_TABS_MESSAGE];
  return tabs.flatMap((tab) => {
    const parsed = scanSessionTabProfileDefinitionSchema.safeParse(tab);
    const schemaProblems = parsed.success
      ? []
      : parsed.error.issues.map((issue) => `Tab "${tab.tab_name}": ${issue.message}`);
    return [...schemaProblems, ...(tab.layout?.mosaic_layout !== undefined ? tabLayoutDisagreements(tab) : [])];
  });
}
