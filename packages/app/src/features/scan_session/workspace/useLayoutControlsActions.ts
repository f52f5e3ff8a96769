import { scanSessionTabProfileDefinitionSchema } from '@quorvane/common';
import { captureException } from '@sentry/react';
import { useToast } from '../../../contexts/toasts';
import { isDevelopmentBuild } from '../../../utils/buildSettings';
import { useAdmin } from '../../auth';
import { QuorvaneScanSessionComponentsCatalog } from './componentCatalog';
import {
  useActiveTabProfile, useAddOrganTab, useAddTab, useDeleteTab, useDeleteTabTile, useOpenRenameTabDialog,
  useOpenUpdateTileSettingsDialog, useReinitializeTile, useRepositionTabs, useSaveSessionProfileToDatabase,
  useSplitTabTile, useTabProfiles,
} from './workspaceHooks';

export interface SessionTabControlActionDefinition {
  label: string;
  id: string;
  icon?: string;
  destructive?: boolean;
  disabled?: boolean;
  /** The row opens a dialog, which assistive technology announces. */
  opensDialog?: boolean;
  onPress: () => void;
}

/**
 * The smallest tile a split may leave: below it a tile's toolbar crowds out
 * its name and its component has no room to show anything.
 */
export const MINIMUM_TILE_WIDTH = 240;
export const MINIMUM_TILE_HEIGHT = 160;

/** Whether halving a tile of this size leaves two tiles of at least the minimum size. */
export function splitLeavesRoom(size: { width: number; height: number } | undefined, direction: 'row' | 'column'): boolean {
  // A tile not laid out (nothing to measure) is not refused for it.
  if (!size || (size.width === 0 && size.height === 0)) return true;
  return direction === 'row' ? size.width / 2 >= MINIMUM_TILE_WIDTH : size.height / 2 >= MINIMUM_TILE_HEIGHT;
}

function drawnTileSize(tile_id: string | undefined): { width: number; height: number } | undefined {
  if (tile_id === undefined || typeof document === 'undefined') return undefined;
  return document.getElementById(`tile-layout-${tile_id}`)?.getBoundingClientRect();
}

/** The tile's component can be drawn: a split copies it, which is of use only then. */
function isDrawable(component_id: string | undefined): boolean {
  if (!QuorvaneScanSessionComponentsCatalog.isValidComponentId(component_id)) return false;
  try {
    QuorvaneScanSessionComponentsCatalog.loadCatalog().get(component_id);
    return true;
  } catch {
    return false;
  }
}

function hasOptionsForm(component_id: string | undefined): boolean {
  if (!QuorvaneScanSessionComponentsCatalog.isValidComponentId(component_id)) return false;
  try {
    return QuorvaneScanSessionComponentsCatalog.loadCatalog().get(component_id).options_form !== undefined;
  } catch {
    return false;
  }
}

/**
 * The rows of the tab menu (no tile id) or of a tile's menu, in order; only
 * the rows that are not disabled are listed.
 */
export function useLayoutControlsActions({ tile_id }: { tile_id?: string }): SessionTabControlActionDefinition[] {
  const { createToast } = useToast();
  const tabs = useTabProfiles();
  const activeTab = useActiveTabProfile();
  const admin = useAdmin();
  const addTab = useAddTab();
  const addOrganTab = useAddOrganTab();
  const deleteTab = useDeleteTab();
  const openRename = useOpenRenameTabDialog();
  const reposition = useRepositionTabs();
  const splitTile = useSplitTabTile();
  const deleteTile = useDeleteTabTile();
  const reinitializeTile = useReinitializeTile();
  const openSettings = useOpenUpdateTileSettingsDialog();
  const saveProfile = useSaveSessionProfileToDatabase();

  const tabMenu = tile_id === undefined;
  const tileCount = activeTab?.layout.tiles.length ?? 0;
  const activeAt = activeTab ? tabs.findIndex((tab) => tab.tab_id === activeTab.tab_id) : -1;
  const tileComponent = activeTab?.layout.tiles.find((tile) => tile.tile_id === tile_id)?.component_id;
  const splitListed = activeTab !== null && (tabMenu ? tileCount === 1 : isDrawable(tileComponent));

  const failWith = (message: string) => (error: unknown) => {
    console.error(message, error);
    createToast({ message, variant: 'failure' });
  };
  const attempt = (run: () => unknown, message: string) => () => {
    try {
      run();
    } catch (error) {
      failWith(message)(error);
    }
  };

  const splitTarget = tileCount === 1 ? activeTab?.layout.tiles[0]?.tile_id : tile_id;
  // Measured when the menu is drawn, that is when it opens: the tile's size then.
  const splitSize = splitListed ? drawnTileSize(splitTarget) : undefined;
  const split = (direction: 'row' | 'column', failure: string) => () => {
    const target = splitTarget;
    if (target === undefined) {
      createToast({ message: failure, variant: 'failure' });
      return;
    }
    splitTile(target, direction);
  };

  const tabRows: SessionTabControlActionDefinition[] = [
    {
      id: 'split-horizontal',
      label: 'Split tile horizontally',
      icon: 'code-sharp',
      disabled: !splitListed || !splitLeavesRoom(splitSize, 'row'),
      onPress: split('row', 'Failed to split tile horizontally'),
    },
    {
      id: 'split-vertical',
      label: 'Split tile vertically',
      icon: 'chevron-expand-sharp',
      disabled: !splitListed || !splitLeavesRoom(splitSize, 'column'),
      onPress: split('column', 'Failed to split tile vertically'),
    },
  ];
  if (!tabMenu) {
    return [
      ...tabRows,
      { id: 'replace_tile', label: 'Replace tile component', icon: 'shapes', onPress: attempt(() => reinitializeTile(tile_id), 'Failed to reinitialize tile') },
      {
        id: 'update_tile_settings',
        label: 'Update tile settings',
        icon: 'settings',
        opensDialog: true,
        disabled: activeTab === null || !hasOptionsForm(tileComponent),
        onPress: attempt(() => openSettings(tile_id), 'Failed to open tile settings editor dialog'),
      },
      {
        id: 'delete_tile',
        label: 'Delete tile',
        icon: 'trash',
        destructive: true,
        disabled: activeTab === null,
        onPress: attempt(() => deleteTile(tile_id), 'Failed to delete tile'),
      },
    ].filter((row) => !row.disabled);
  }

  const rows: SessionTabControlActionDefinition[] = [
    ...tabRows,
    { id: 'create', label: 'Create blank tab', icon: 'create', onPress: () => addTab() },
    { id: 'duplicate', label: 'Duplicate tab', icon: 'duplicate', disabled: activeTab === null, onPress: () => activeTab && addTab(activeTab) },
    { id: 'addorgan', label: 'Add organ tab', icon: 'create', onPress: addOrganTab },
    { id: 'delete_tab', label: 'Delete active tab', icon: 'trash', destructive: true, disabled: activeTab === null, onPress: deleteTab },
    {
      id: 'rename_tab',
      label: 'Rename active tab',
      icon: 'pencil',
      opensDialog: true,
      disabled: activeTab === null,
      onPress: attempt(() => openRename(true), 'Failed to open dialog for renaming tab'),
    },
    {
      id: 'save_as_global_default',
      label: 'Save as global default profile',
      icon: 'globe',
      destructive: true,
      disabled: activeTab === null || admin.loading || !admin.isAdmin,
      onPress: () => {
        saveProfile({ global: true }, 'Default Profile').catch((error: unknown) => {
          console.error(error);
          captureException(error);
        });
      },
    },
  ];
  if (isDevelopmentBuild()) {
    rows.push(
      {
        id: 'log_profile_json',
        label: 'Log profile JSON',
        icon: 'terminal',
        onPress: () => {
          console.log(JSON.stringify(tabs, null, 2));
          createToast({ message: '[DEV] Logged current profile to terminal...', variant: 'primary' });
        },
      },
      {
        id: 'validate_tab',
        label: '[DEV] Validate tab settings',
        icon: 'hammer',
        disabled: activeTab === null,
        onPress: () => {
          if (!activeTab) return;
          const valid = scanSessionTabProfileDefinitionSchema.safeParse(activeTab).success;
          createToast({
            message: valid ? `Configuration appears valid for tab "${activeTab.tab_id}"` : `Invalid tab configuration for "${activeTab.tab_id}"`,
            variant: valid ? 'success' : 'failure',
          });
        },
      },
    );
  }
  // With no active tab there is no position to compare, so both moves are listed.
  const noPosition = activeAt < 0;
  rows.push(
    { id: 'move-tab-left', label: 'Move tab to left', icon: 'caret-back', disabled: tabs.length < 2 || (!noPosition && activeAt === 0), onPress: () => reposition('up') },
    {
      id: 'move-tab-right',
      label: 'Move tab to right',
      icon: 'caret-forward',
      disabled: tabs.length < 2 || (!noPosition && activeAt === tabs.length - 1),
      onPress: () => reposition('down'),
    },
  );
  return rows.filter((row) => !row.disabled);
}
