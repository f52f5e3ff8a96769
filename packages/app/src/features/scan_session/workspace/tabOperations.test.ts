import { createDefaultTab, scanSessionTabProfileDefinitionSchema, type MosaicLayout } from '@quorvane/common';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  chooserTile, copyTab, deleteTabTile, insertOrganTab, neighbourAfterRemoval, organTab, reinitializeTabTile, removeFromTree, repositionTab,
  replaceTabTile, splitTabTile, splitTree, tabLayoutDisagreements, tabListProblems, treeLeaves, withLayoutTree,
  type TabProfile,
} from './tabOperations';

const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const [T1, T2, T3, T4] = [1, 2, 3, 4].map(id);

function tabWith(tree: MosaicLayout, name = 'Tab', tab_id = id(100)): TabProfile {
  return {
    tab_id,
    tab_name: name,
    layout: { tiles: treeLeaves(tree).map((tile_id) => ({ tile_id, component_id: 'SESSION_NOTES', component_options: {} })), mosaic_layout: tree },
  };
}

describe('tile tree operations', () => {
  it.each<[string, MosaicLayout, (tree: MosaicLayout) => MosaicLayout, MosaicLayout]>([
    ['a row split of a lone tile', T1, (t) => splitTree(t, T1, T2, 'row'), { direction: 'row', first: T1, second: T2, splitPercentage: 50 }],
    ['a second row split of the same tile nests', { direction: 'row', first: T1, second: T2, splitPercentage: 50 }, (t) => splitTree(t, T1, T3, 'row'),
      { direction: 'row', first: { direction: 'row', first: T1, second: T3, splitPercentage: 50 }, second: T2, splitPercentage: 50 }],
    ['a column split deep in the tree keeps the other splits', { direction: 'row', first: T1, second: T2, splitPercentage: 30 }, (t) => splitTree(t, T2, T3, 'column'),
      { direction: 'row', first: T1, second: { direction: 'column', first: T2, second: T3, splitPercentage: 50 }, splitPercentage: 30 }],
    ['deleting a first child leaves its sibling in the parent\'s place', { direction: 'row', first: T1, second: { direction: 'column', first: T2, second: T3, splitPercentage: 70 }, splitPercentage: 30 },
      (t) => removeFromTree(t, T2), { direction: 'row', first: T1, second: T3, splitPercentage: 30 }],
    ['deleting the other side lifts a whole subtree', { direction: 'row', first: T1, second: { direction: 'column', first: T2, second: T3, splitPercentage: 70 }, splitPercentage: 30 },
      (t) => removeFromTree(t, T1), { direction: 'column', first: T2, second: T3, splitPercentage: 70 }],
    ['deleting a tile that is not there changes nothing', { direction: 'row', first: T1, second: T2, splitPercentage: 40 }, (t) => removeFromTree(t, T4),
      { direction: 'row', first: T1, second: T2, splitPercentage: 40 }],
  ])('%s', (_, tree, operation, expected) => {
    const before = structuredClone(tree);
    expect(operation(tree)).toEqual(expected);
    expect(tree).toEqual(before);
  });

  it('splits a tab\'s tile into a copy of it appended to the tiles', () => {
    const tab = tabWith(T1);
    tab.layout.tiles[0] = { tile_id: T1, component_id: 'HISTOGRAM', component_options: { zones_group_id: id(9) } };
    const split = splitTabTile(tab, T1, 'column', T2);
    expect(split.layout.tiles).toEqual([tab.layout.tiles[0], { ...tab.layout.tiles[0], tile_id: T2 }]);
    expect(split.layout.mosaic_layout).toEqual({ direction: 'column', first: T1, second: T2, splitPercentage: 50 });
  });

  it.each<[string, () => unknown, string]>([
    ['deleting the only tile', () => deleteTabTile(tabWith(T1), T1), 'Cannot delete the only tile in a tab.'],
    ['deleting a tile of another tab', () => deleteTabTile(tabWith({ direction: 'row', first: T1, second: T2, splitPercentage: 50 }), T3), `Tile with ID ${T3} not found in active tab`],
    ['splitting a tile of another tab', () => splitTabTile(tabWith(T1), T2, 'row', T3), `Tile with ID ${T2} not found in active tab`],
    ['splitting in a made-up direction', () => splitTabTile(tabWith(T1), T1, 'diagonal' as 'row', T3), 'Invalid split direction: diagonal'],
    ['replacing a tile that is not there', () => replaceTabTile(tabWith(T1), chooserTile(T2)), `Failed to find a tile to update with ID: ${T2}`],
    ['replacing a tile without id', () => replaceTabTile(tabWith(T1), chooserTile('')), 'Failed to find tile to update in tab'],
  ])('refuses %s', (_, operation, message) => {
    expect(operation).toThrow(new Error(message));
  });
});

describe('mending a place in the tree whose tile is missing', () => {
  // A stored profile whose tree names T2, which none of its tiles is.
  const broken = (): TabProfile => {
    const tab = tabWith({ direction: 'row', first: T1, second: T2, splitPercentage: 40 });
    return { ...tab, layout: { ...tab.layout, tiles: tab.layout.tiles.filter((tile) => tile.tile_id !== T2) } };
  };

  it('deletes it from the tree, leaving a tab whose tree and tiles agree', () => {
    const mended = deleteTabTile(broken(), T2);
    expect(mended.layout).toEqual({ tiles: broken().layout.tiles, mosaic_layout: T1 });
    expect(tabLayoutDisagreements(mended)).toEqual([]);
  });

  it('turns it into the component chooser in its place', () => {
    const mended = reinitializeTabTile(broken(), T2);
    expect(mended.layout.tiles.map((tile) => [tile.tile_id, tile.component_id])).toEqual([[T1, 'SESSION_NOTES'], [T2, 'SELECT_COMPONENT']]);
    expect(mended.layout.mosaic_layout).toEqual(broken().layout.mosaic_layout);
    expect(tabLayoutDisagreements(mended)).toEqual([]);
  });

  it('still refuses a tile that is nowhere, and the last place of a tab', () => {
    expect(() => reinitializeTabTile(broken(), T3)).toThrow(new Error('Failed to find tile in active tab'));
    const lone = { ...tabWith(T2), layout: { tiles: [], mosaic_layout: T2 } };
    expect(() => deleteTabTile(lone, T2)).toThrow(new Error('Cannot delete the only tile in a tab.'));
  });
});

describe('tab list operations', () => {
  const named = (...names: string[]) => names.map((name, n) => tabWith(id(10 + n), name, id(200 + n)));

  it('puts the organ tab after the first "Scan Viewer", else last, with the 3D body left of the two charts', () => {
    const organ = organTab({ tab_id: id(300), body: T1, chart: T2, pie: T3 });
    expect(insertOrganTab(named('A', 'Scan Viewer', 'B', 'Scan Viewer'), organ).map((tab) => tab.tab_name)).toEqual(
      ['A', 'Scan Viewer', 'Organ Viewer', 'B', 'Scan Viewer'],
    );
    expect(insertOrganTab(named('A', 'B'), organ).map((tab) => tab.tab_name)).toEqual(['A', 'B', 'Organ Viewer']);
    expect(organ.layout.mosaic_layout).toEqual({
      direction: 'row', splitPercentage: 41.18581259925887, first: T1,
      second: { direction: 'column', first: T2, second: T3, splitPercentage: 50 },
    });
    expect(organ.layout.tiles.map((tile) => tile.component_id)).toEqual(['BODY_3D_VIEW', 'ORGAN_VALUE_CHART', 'ORGAN_VALUE_PIE']);
  });

  it.each([
    ['up', 1, ['B', 'A', 'C']],
    ['down', 1, ['A', 'C', 'B']],
  ] as const)('moves the active tab %s', (direction, active, order) => {
    const tabs = named('A', 'B', 'C');
    expect(repositionTab(tabs, tabs[active].tab_id, direction).map((tab) => tab.tab_name)).toEqual(order);
  });

  it.each<[string, string | null, 'up' | 'down', string]>([
    ['no active tab', null, 'up', 'No active tab to reposition'],
    ['an active id naming no tab', id(999), 'up', 'Active tab not found in profiles'],
    ['the first tab to the left', id(200), 'up', 'Invalid move or out of bounds'],
    ['the last tab to the right', id(202), 'down', 'Invalid move or out of bounds'],
  ])('refuses to move with %s', (_, active, direction, message) => {
    expect(() => repositionTab(named('A', 'B', 'C'), active, direction)).toThrow(message);
  });

  it('names a copy "Copy of ..." and keeps it within the 64 characters a tab name may have', () => {
    const copy = copyTab(tabWith(T1, 'New Tab'), id(400));
    expect(copy).toMatchObject({ tab_id: id(400), tab_name: 'Copy of New Tab' });
    expect(copy.layout).toEqual(tabWith(T1, 'New Tab').layout);
    const long = copyTab(tabWith(T1, 'x'.repeat(64)), id(401));
    expect(long.tab_name).toBe(`Copy of ${'x'.repeat(56)}`);
    expect(scanSessionTabProfileDefinitionSchema.safeParse(long).success).toBe(true);
    // A character outside the basic plane is two code units; it is never cut in half.
    expect(copyTab(tabWith(T1, `${'y'.repeat(55)}😀z`), id(402)).tab_name).toBe(`Copy of ${'y'.repeat(55)}`);
  });

  it('gives the deleted tab\'s place to the tab after it, else the one before', () => {
    const tabs = named('A', 'B', 'C');
    expect(neighbourAfterRemoval(tabs, tabs[1].tab_id)).toBe(tabs[2].tab_id);
    expect(neighbourAfterRemoval(tabs, tabs[2].tab_id)).toBe(tabs[1].tab_id);
    expect(neighbourAfterRemoval(named('A'), id(200))).toBeNull();
  });

  it('finds a tree that disagrees with its tiles, which the tab schema lets through', () => {
    const tab = tabWith({ direction: 'row', first: T1, second: T2, splitPercentage: 50 });
    expect(tabLayoutDisagreements(tab)).toEqual([]);
    const lost = withLayoutTree(tab, { direction: 'row', first: T1, second: T3, splitPercentage: 50 });
    expect(scanSessionTabProfileDefinitionSchema.safeParse(lost).success).toBe(true);
    expect(tabLayoutDisagreements(lost)).toEqual([
      `Layout of tab "Tab" names a missing tile ${T3}`,
      `Tile ${T2} of tab "Tab" is missing from its layout`,
    ]);
    expect(tabListProblems([])).toEqual(['A profile needs at least one tab']);
    expect(tabListProblems([{ ...tab, tab_name: '' }])).toHaveLength(1);
  });

  it('finds a profile past the bounds the server holds it to, which it would refuse to save', () => {
    let tree: MosaicLayout = id(1);
    for (let k = 2; k <= 33; k++) tree = { direction: 'row', first: tree, second: id(k), splitPercentage: 50 };
    expect(tabListProblems([tabWith(tree, 'Crowded')])).toEqual([
      'Tab "Crowded": A tab may hold at most 32 tiles',
      'Tab "Crowded": A tab\'s layout may nest at most 31 splits deep',
    ]);
    const tabs = Array.from({ length: 33 }, (_, k) => tabWith(T1, `Tab ${k}`, id(200 + k)));
    expect(tabListProblems(tabs)).toEqual(['A workspace may hold at most 32 tabs']);
    expect(tabListProblems(tabs.slice(0, 32))).toEqual([]);
  });
});

// Random sequences of everything the menus and the split bars can do to a tab.
type Step =
  | { kind: 'split'; pick: number; direction: 'row' | 'column' }
  | { kind: 'delete'; pick: number }
  | { kind: 'replace'; pick: number }
  | { kind: 'drag'; pick: number; percentage: number }
  | { kind: 'duplicate' };

const stepArbitrary: fc.Arbitrary<Step> = fc.oneof(
  fc.record({ kind: fc.constant('split' as const), pick: fc.nat(), direction: fc.constantFrom('row' as const, 'column' as const) }),
  fc.record({ kind: fc.constant('delete' as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant('replace' as const), pick: fc.nat() }),
  fc.record({ kind: fc.constant('drag' as const), pick: fc.nat(), percentage: fc.double({ min: 20, max: 80, noNaN: true }) }),
  fc.record({ kind: fc.constant('duplicate' as const) }),
);

/** Sets the split percentage of the n-th split node (in tree order), as dragging its bar does. */
function dragNth(tree: MosaicLayout, n: number, percentage: number): MosaicLayout {
  let seen = 0;
  const walk = (node: MosaicLayout): MosaicLayout => {
    if (typeof node === 'string') return node;
    const mine = seen++ === n;
    return { ...node, splitPercentage: mine ? percentage : node.splitPercentage, first: walk(node.first), second: walk(node.second) };
  };
  return walk(tree);
}

describe('any sequence of operations', () => {
  it('leaves a tab that passes the tab schema, with every tile in the tree exactly once', () => {
    fc.assert(
      fc.property(fc.array(stepArbitrary, { maxLength: 40 }), (steps) => {
        let tab = createDefaultTab();
        for (const step of steps) {
          const tiles = tab.layout.tiles;
          const tile = tiles[('pick' in step ? step.pick : 0) % tiles.length].tile_id;
          try {
            if (step.kind === 'split') tab = splitTabTile(tab, tile, step.direction, crypto.randomUUID());
            else if (step.kind === 'delete') tab = deleteTabTile(tab, tile);
            else if (step.kind === 'replace') tab = replaceTabTile(tab, chooserTile(tile));
            else if (step.kind === 'drag') tab = withLayoutTree(tab, dragNth(tab.layout.mosaic_layout, step.pick % tiles.length, step.percentage));
            else tab = copyTab(tab, crypto.randomUUID());
          } catch (error) {
            // The only refusal a consistent tab can meet.
            expect(error).toEqual(new Error('Cannot delete the only tile in a tab.'));
          }
          expect(scanSessionTabProfileDefinitionSchema.safeParse(tab).error?.issues ?? []).toEqual([]);
          expect(tabLayoutDisagreements(tab)).toEqual([]);
        }
      }),
      { numRuns: 300 },
    );
  });
});
