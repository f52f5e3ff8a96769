import type { IZoneVariable } from '@quorvane/common';
import { useZonesEditorContext } from '../ZonesEditorContext';
import { getVariableMenuTriggerLabel } from './variableLabel';
import { ZoneEquationVariableMenu } from './ZoneEquationVariableMenu';

export interface ZoneEquationVariableRendererProps {
  variable: IZoneVariable;
  zone_index: number;
  depth: number;
}

export function ZoneEquationVariableRenderer({ variable, zone_index, depth }: ZoneEquationVariableRendererProps) {
  const disabled = useZonesEditorContext()?.state.editor_state.disabled ?? true;
  return (
    <ZoneEquationVariableMenu
      label={getVariableMenuTriggerLabel(variable)}
      variable={variable}
      zone_index={zone_index}
      depth={depth}
      disabled={disabled}
    />
  );
}
