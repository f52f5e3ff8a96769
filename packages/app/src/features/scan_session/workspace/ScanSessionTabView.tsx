import { Activity, useState, type ComponentType, type ReactElement } from 'react';
import type { MosaicLayout } from '@quorvane/common';
import { Button } from '../../../design/button/Button';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch } from '../../../store/hooks';
import { cn } from '../../../utils/cn';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { EditTileComponentSettingsDialog } from './EditTileComponentSettingsDialog';
import { RenameTabDialog } from './RenameTabDialog';
import { ScanSessionTabMosaicTileComponent } from './ScanSessionTabMosaicTileComponent';
import { SessionTabControlsDropdownMenu } from './SessionTabControlsDropdownMenu';
import type { TabProfile } from './tabOperations';
import {
  useActiveTabProfile, useAddTab, useIsOpenUpdateTileSettingsDialogTile, useIsRenameTabDialogOpen,
  useOnTabTilesLayoutChange, useTabProfiles,
} from './workspaceHooks';

export interface ScanSessionTabLayoutComponentProps {
  tab_profile: TabProfile;
  onChange: (tree: MosaicLayout | null) => void;
  renderTile: (tile_id: string) => ReactElement;
}

export type ScanSessionTabLayoutComponent = ComponentType<ScanSessionTabLayoutComponentProps>;

export function AddSessionTabButton() {
  const addTab = useAddTab();
  const { createToast } = useToast();
  return (
    <Button
      variant="ghost"
      colorScheme="primary"
      icon="create-outline"
      aria-label="Add tab"
      onPress={() => {
        try {
          addTab();
        } catch (error) {
          console.error(error);
          createToast({ message: 'Failed to add tab', variant: 'failure' });
        }
      }}
    />
  );
}

export function SessionTabControls({ hasTabs }: { hasTabs: boolean }) {
  return <div className="flex shrink-0 items-center px-2">{hasTabs ? <SessionTabControlsDropdownMenu /> : <AddSessionTabButton />}</div>;
}

export function NoTabsFoundView() {
  return (
    <div className="flex min-h-[80vh] flex-grow items-center justify-center p-4 text-center">
      No tabs found in session profile. Get started by adding one.
    </div>
  );
}

const tabDomId = (tab_id: string) => `session-tab-${tab_id}`;
const panelDomId = (tab_id: string) => `session-tab-panel-${tab_id}`;

/**
 * The strip of tab triggers. Its selection is the slice's active tab, so it
 * follows every change of the active tab (a press, a deletion, the last tab
 * left), and a press makes the pressed tab active.
 */
export function ScanSessionTabListControlsComponent({ tabProfiles, activeTabId }: { tabProfiles: TabProfile[]; activeTabId: string | null }) {
  const dispatch = useAppDispatch();
  const select = (tab_id: string) => dispatch(scanSessionActions.updateActiveSessionTabProfile(tab_id));
  const moveFocus = (from: number, step: number) => {
    const next = tabProfiles[(from + step + tabProfiles.length) % tabProfiles.length];
    if (!next) return;
    select(next.tab_id);
    document.getElementById(tabDomId(next.tab_id))?.focus();
  };
  return (
    <div className="flex h-[48px] w-full shrink-0 flex-row items-stretch border-b border-primary-light">
      <div
        role="tablist"
        aria-label="Scan session tab views to view data with different analysis components"
        className="flex flex-grow flex-row items-stretch overflow-x-auto"
      >
        {tabProfiles.map((tab, index) => {
          const selected = tab.tab_id === activeTabId;
          return (
            <button
              key={tab.tab_id}
              id={tabDomId(tab.tab_id)}
              type="button"
              role="tab"
              aria-selected={selected}
              aria-controls={panelDomId(tab.tab_id)}
              tabIndex={selected || (activeTabId === null && index === 0) ? 0 : -1}
              onClick={() => select(tab.tab_id)}
              onKeyDown={(event) => {
                if (event.key === 'ArrowRight') moveFocus(index, 1);
                if (event.key === 'ArrowLeft') moveFocus(index, -1);
              }}
              className={cn(
                'shrink-0 whitespace-nowrap px-4 text-[15px] outline-none focus-visible:outline focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-primary',
                // The theme's orange is too faint for text on white: the selected tab is marked by its border and weight.
                selected ? 'border border-b-2 border-primary font-bold text-black' : 'border border-transparent text-black',
              )}
            >
              {tab.tab_name}
            </button>
          );
        })}
      </div>
      <SessionTabControls hasTabs={tabProfiles.length > 0} />
    </div>
  );
}

export interface SessionTabContentProps {
  tab_profile: TabProfile;
  tab_layout_component: ScanSessionTabLayoutComponent;
  clinic_id: string;
}

export function SessionTabContent({ tab_profile, tab_layout_component: TabLayout, clinic_id }: SessionTabContentProps) {
  const onChange = useOnTabTilesLayoutChange();
  const renderTile = (tile_id: string) => (
    <ScanSessionTabMosaicTileComponent tile_id={tile_id} tab_id={tab_profile.tab_id} tiles={tab_profile.layout.tiles} clinic_id={clinic_id} />
  );
  return (
    <div
      role="tabpanel"
      id={panelDomId(tab_profile.tab_id)}
      aria-labelledby={tabDomId(tab_profile.tab_id)}
      className="flex min-h-[95vh] flex-grow flex-col bg-white p-[20px]"
    >
      <TabLayout tab_profile={tab_profile} onChange={onChange} renderTile={renderTile} />
    </div>
  );
}

export interface ScanSessionTabViewProps {
  tab_layout_component: ScanSessionTabLayoutComponent;
  clinic_id: string;
}

/**
 * The tabs drawn so far: a tab is drawn when it is first shown and then kept
 * while it exists, so coming back to it finds its tables, charts and
 * scrolling as they were left.
 */
function useShownTabIds(tabs: TabProfile[], activeTabId: string | null): string[] {
  const [shown, setShown] = useState<string[]>(() => (activeTabId ? [activeTabId] : []));
  const existing = shown.filter((tab_id) => tabs.some((tab) => tab.tab_id === tab_id));
  const next = activeTabId && !existing.includes(activeTabId) ? [...existing, activeTabId] : existing;
  if (next.length !== shown.length || next.some((tab_id, at) => tab_id !== shown[at])) setShown(next);
  return next;
}

/** The workspace body: the tab strip, the tabs' panels (the active one shown) and the two dialogs. */
export function ScanSessionTabView({ tab_layout_component, clinic_id }: ScanSessionTabViewProps) {
  const tabs = useTabProfiles();
  const activeTab = useActiveTabProfile();
  const renameOpen = useIsRenameTabDialogOpen();
  const settingsTile = useIsOpenUpdateTileSettingsDialogTile();
  const activeTabId = activeTab?.tab_id ?? null;
  const shownTabIds = useShownTabIds(tabs, activeTabId);
  return (
    <div id="session-tabs-root" className="flex w-full flex-grow flex-col">
      <ScanSessionTabListControlsComponent tabProfiles={tabs} activeTabId={activeTabId} />
      {tabs.length === 0 ? (
        <NoTabsFoundView />
      ) : (
        // A hidden tab keeps its state but follows the store only when shown
        // again, so the tabs out of sight cost a live session nothing.
        tabs
          .filter((tab) => shownTabIds.includes(tab.tab_id))
          .map((tab) => (
            <Activity key={tab.tab_id} mode={tab.tab_id === activeTabId ? 'visible' : 'hidden'}>
              <SessionTabContent tab_profile={tab} tab_layout_component={tab_layout_component} clinic_id={clinic_id} />
            </Activity>
          ))
      )}
      <RenameTabDialog open={renameOpen} />
      {settingsTile !== null && activeTab && (
        <EditTileComponentSettingsDialog open tile_id={settingsTile} activeTab={activeTab} clinic_id={clinic_id} />
      )}
    </div>
  );
}
