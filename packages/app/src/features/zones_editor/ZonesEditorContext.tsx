import type { OwnershipDefinition, ZoneDefinition, ZonesGroupDefinition } from '@quorvane/common';
import { createContext, useContext, useReducer, type ReactNode } from 'react';
import {
  initZonesEditorReducer,
  zonesEditorReducer,
  type ZonesEditorContextStateType,
  type ZonesEditorReducerAction,
} from './zonesEditorState';

export interface ZonesEditorContextValue {
  state: ZonesEditorContextStateType;
  dispatch: (action: ZonesEditorReducerAction) => void;
}

export const ZonesEditorContext = createContext<ZonesEditorContextValue | null>(null);

export function useZonesEditorContext(): ZonesEditorContextValue | null {
  return useContext(ZonesEditorContext);
}

const NO_ZONES: ZoneDefinition[] = [];

export function useZoneDefinitions(): ZoneDefinition[] {
  return useContext(ZonesEditorContext)?.state.zones_state.zone_definitions ?? NO_ZONES;
}

export interface ZonesEditorContextProviderProps {
  ownership: OwnershipDefinition;
  existing_zones_group_data?: ZonesGroupDefinition;
  disabled?: boolean;
  children?: ReactNode;
}

export function ZonesEditorContextProvider({ ownership, existing_zones_group_data, disabled = false, children }: ZonesEditorContextProviderProps) {
  const [state, dispatch] = useReducer(
    zonesEditorReducer,
    { ownership, existing_zones_group_data, disabled },
    initZonesEditorReducer,
  );
  // The screen may learn late that the user is an administrator: the prop wins at every render.
  const value: ZonesEditorContextValue = { state: { ...state, editor_state: { ...state.editor_state, disabled } }, dispatch };
  return <ZonesEditorContext.Provider value={value}>{children}</ZonesEditorContext.Provider>;
}
