// Readers and writers of the workspace's tabs and tiles. Every writer reads
// the slice as it is at the moment of the call (not as it was drawn), applies
// one pure operation from tabOperations.ts and dispatches the whole result,
// so a failed operation leaves the tab list as it was.
import { createDefaultTab, type MosaicLayout, type OwnershipDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useCallback } from 'react';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch, useAppSelector, useAppStore } from '../../../store/hooks';
import { isDevelopmentBuild } from '../../../utils/buildSettings';
import { asApiClientSession, useAuth } from '../../auth';
import { selectScanSession } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { reportError } from '../reportError';
import {
  TabMoveError, copyTab, deleteTabTile, hasOrganTab, insertOrganTab, neighbourAfterRemoval, organTab,
  reinitializeTabTile, removeTab, repositionTab, replaceTabTile, splitTabTile, tabListProblems, withLayoutTree,
  type SplitDirection, type TabMoveDirection, type TabProfile, type TileDefinition,
} from './tabOperations';

const newId = () => globalThis.crypto.randomUUID();

export const useTabProfiles = () => useAppSelector((state) => selectScanSession(state).session_tab_profiles);
export const useActiveTabProfileId = () => useAppSelector((state) => selectScanSession(state).active_session_tab_profile);

export function useActiveTabProfileIndex(): number | null {
  return useAppSelector((state) => {
    const { session_tab_profiles, active_session_tab_profile } = selectScanSession(state);
    if (!active_session_tab_profile) return null;
    const at = session_tab_profiles.findIndex((tab) => tab.tab_id === active_session_tab_profile);
    return at < 0 ? null : at;
  });
}

export function useActiveTabProfile(): TabProfile | null {
  return useAppSelector((state) => {
    const { session_tab_profiles, active_session_tab_profile } = selectScanSession(state);
    if (!active_session_tab_profile) return null;
    return session_tab_profiles.find((tab) => tab.tab_id === active_session_tab_profile) ?? null;
  });
}

export const useIsRenameTabDialogOpen = () => useAppSelector((state) => selectScanSession(state).rename_active_tab_dialog_open);
export const useIsOpenUpdateTileSettingsDialogTile = () =>
  useAppSelector((state) => selectScanSession(state).edit_tile_component_settings_dialog_open);
export const useIsUpdateTileSettingsDialogOpen = () =>
  useAppSelector((state) => selectScanSession(state).edit_tile_component_settings_dialog_open !== null);

/** The slice's tabs and active tab as they are now, for callbacks. */
function useCurrentTabs() {
  const store = useAppStore();
  return useCallback(() => {
    const { session_tab_profiles, active_session_tab_profile } = selectScanSession(store.getState());
    const active = active_session_tab_profile
      ? (session_tab_profiles.find((tab) => tab.tab_id === active_session_tab_profile) ?? null)
      : null;
    return { tabs: session_tab_profiles, activeId: active_session_tab_profile, active };
  }, [store]);
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useUpdateScanSessionTabs() {
  const dispatch = useAppDispatch();
  return useCallback((tabs: TabProfile[]) => void dispatch(scanSessionActions.setScanSessionTabs(tabs)), [dispatch]);
}

export function useUpdateScanSessionTab() {
  const dispatch = useAppDispatch();
  return useCallback((tab: Partial<TabProfile>) => void dispatch(scanSessionActions.setSessionTabState(tab)), [dispatch]);
}

/** Writes a new tab list, showing the failure toast; true when written. */
function useWriteTabs() {
  const dispatch = useAppDispatch();
  const { createToast } = useToast();
  return useCallback(
    (tabs: TabProfile[]): boolean => {
      try {
        dispatch(scanSessionActions.setScanSessionTabs(tabs));
        return true;
      } catch (error) {
        console.error('Failed to update tabs in scan session settings', error);
        createToast({ message: 'Failed to update tabs in scan session settings', variant: 'failure' });
        return false;
      }
    },
    [dispatch, createToast],
  );
}

/** Appends a blank tab, or a copy of the given tab; the active tab stays as it is. */
export function useAddTab() {
  const current = useCurrentTabs();
  const write = useWriteTabs();
  const { createToast } = useToast();
  return useCallback(
    (copyOf?: TabProfile) => {
      let tab: TabProfile;
      try {
        tab = copyOf ? copyTab(copyOf, newId()) : createDefaultTab(newId);
      } catch (error) {
        console.error(error);
        reportError(error);
        createToast({ message: 'Failed to generate a default tab', variant: 'failure' });
        return;
      }
      write([...current().tabs, tab]);
    },
    [current, write, createToast],
  );
}

export function useAddOrganTab() {
  const current = useCurrentTabs();
  const write = useWriteTabs();
  const { createToast } = useToast();
  return useCallback(() => {
    const { tabs } = current();
    if (hasOrganTab(tabs)) return;
    let organ: TabProfile;
    try {
      organ = organTab({ tab_id: newId(), body: newId(), chart: newId(), pie: newId() });
    } catch (error) {
      console.error(error);
      reportError(error);
      createToast({ message: 'Failed to generate a default tab', variant: 'failure' });
      return;
    }
    write(insertOrganTab(tabs, organ));
  }, [current, write, createToast]);
}

/**
 * Removes the active tab and gives its place in the strip to its neighbour.
 * Left alone, the slice would keep the removed tab's id as the active one
 * whenever two or more tabs remain, and the workspace would show no tab at all.
 */
export function useDeleteTab() {
  const current = useCurrentTabs();
  const write = useWriteTabs();
  const dispatch = useAppDispatch();
  return useCallback(() => {
    const { tabs, active } = current();
    if (!active) {
      console.error('No active tab to delete!');
      return;
    }
    const neighbour = neighbourAfterRemoval(tabs, active.tab_id);
    if (!write(removeTab(tabs, active.tab_id))) return;
    dispatch(scanSessionActions.updateActiveSessionTabProfile(neighbour));
  }, [current, write, dispatch]);
}

export function useRenameActiveTab() {
  const current = useCurrentTabs();
  const dispatch = useAppDispatch();
  return useCallback(
    (tab_name: string) => {
      const { active } = current();
      if (!active) return;
      dispatch(scanSessionActions.setSessionTabState({ ...active, tab_name }));
    },
    [current, dispatch],
  );
}

export function useOpenRenameTabDialog() {
  const dispatch = useAppDispatch();
  return useCallback((open: boolean) => void dispatch(scanSessionActions.setRenameActiveTabDialogOpen(open)), [dispatch]);
}

export function useRepositionTabs() {
  const current = useCurrentTabs();
  const write = useWriteTabs();
  const { createToast } = useToast();
  return useCallback(
    (direction: TabMoveDirection) => {
      const { tabs, activeId } = current();
      try {
        write(repositionTab(tabs, activeId, direction));
      } catch (error) {
        if (!(error instanceof TabMoveError)) throw error;
        createToast({ message: error.message, variant: 'failure' });
      }
    },
    [current, write, createToast],
  );
}

export function useSplitTabTile() {
  const current = useCurrentTabs();
  const write = useWriteTabs();
  const { createToast } = useToast();
  return useCallback(
    (tile_id: string, direction: SplitDirection) => {
      const { tabs, active } = current();
      let tab: TabProfile;
      try {
        if (!active) throw new Error('No ID found for active tab');
        tab = splitTabTile(active, tile_id, direction, newId());
      } catch (error) {
        console.error('Failed to split tile', error);
        reportError(error);
        createToast({ message: 'Failed to split tile', variant: 'failure' });
        if (isDevelopmentBuild()) createToast({ message: describe(error), variant: 'failure' });
        return;
      }
      write(tabs.map((existing) => (existing.tab_id === tab.tab_id ? tab : existing)));
    },
    [current, write, createToast],
  );
}

/** Throws when the tile cannot be deleted; the menus turn that into their toast. */
export function useDeleteTabTile() {
  const current = useCurrentTabs();
  const dispatch = useAppDispatch();
  return useCallback(
    (tile_id: string) => {
      const { tabs, active } = current();
      if (!active) return;
      const tab = deleteTabTile(active, tile_id);
      dispatch(scanSessionActions.setScanSessionTabs(tabs.map((existing) => (existing.tab_id === tab.tab_id ? tab : existing))));
    },
    [current, dispatch],
  );
}

/** Replaces a tile of the active tab in its place; throws naming the cause. */
export function useUpdateSessionTabTile() {
  const current = useCurrentTabs();
  const dispatch = useAppDispatch();
  return useCallback(
    (tile: TileDefinition) => {
      if (typeof tile?.tile_id !== 'string' || tile.tile_id === '') throw new Error('Failed to find tile to update in tab');
      const { activeId, active } = current();
      if (!activeId) throw new Error('No ID found for active tab');
      if (!active) throw new Error(`Failed to find session tab profile with ID ${activeId}`);
      dispatch(scanSessionActions.setSessionTabState(replaceTabTile(active, tile)));
    },
    [current, dispatch],
  );
}

export function useReinitializeTile() {
  const current = useCurrentTabs();
  const dispatch = useAppDispatch();
  return useCallback(
    (tile_id: string) => {
      const { active } = current();
      if (!active) throw new Error('No ID found for active tab');
      dispatch(scanSessionActions.setSessionTabState(reinitializeTabTile(active, tile_id)));
    },
    [current, dispatch],
  );
}

export function useUpdateTileComponentOptions(tile_id: string) {
  const current = useCurrentTabs();
  const update = useUpdateSessionTabTile();
  return useCallback(
    (component_options: Record<string, unknown>) => {
      const tile = current().active?.layout.tiles.find((candidate) => candidate.tile_id === tile_id);
      if (!tile) throw new Error('Failed to find tile in active tab');
      update({ tile_id: tile.tile_id, component_id: tile.component_id, component_options });
    },
    [current, update, tile_id],
  );
}

export function useOnTabTilesLayoutChange() {
  const current = useCurrentTabs();
  const dispatch = useAppDispatch();
  return useCallback(
    (tree: MosaicLayout | null) => {
      const { active } = current();
      if (!active || tree === null) return;
      try {
        dispatch(scanSessionActions.setSessionTabState(withLayoutTree(active, tree)));
      } catch (error) {
        console.error('Failed to store the new tile layout', error);
      }
    },
    [current, dispatch],
  );
}

export function useOpenUpdateTileSettingsDialog() {
  const dispatch = useAppDispatch();
  return useCallback(
    (tile_id: string | null) => void dispatch(scanSessionActions.setUpdateTileComponentSettingsDialogOpen(tile_id)),
    [dispatch],
  );
}

/**
 * Saves the tab list as a session profile. The list is checked first: a
 * profile the loader cannot read back would make every later session fall
 * back to the default one, so such a list is never sent.
 */
export function useSaveSessionProfileToDatabase() {
  const current = useCurrentTabs();
  const trpc = useTRPC();
  const auth = useAuth();
  const { createToast } = useToast();
  return useCallback(
    async (ownership: OwnershipDefinition, profile_name: string) => {
      if (!trpc.initialized) throw new Error("tRPC client not initialized; can't save session profile");
      const { tabs } = current();
      try {
        const problems = tabListProblems(tabs);
        if (problems.length > 0) throw new Error(`Invalid session profile: ${problems.join('; ')}`);
        trpc.setAuth(asApiClientSession(auth));
        await trpc.getClient().scan_sessions.save_session_profile.mutate({ tabs, profile_name, ownership });
      } catch (error) {
        console.error('Failed to save session profile', error);
        reportError(error);
        createToast({ message: 'Failed to save session profile', variant: 'failure' });
        if (isDevelopmentBuild()) createToast({ message: describe(error), variant: 'failure' });
        return;
      }
      createToast({ message: 'Saved session profile', variant: 'success' });
    },
    [current, trpc, auth, createToast],
  );
}
