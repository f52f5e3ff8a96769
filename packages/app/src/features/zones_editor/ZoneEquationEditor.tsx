import type { IZoneEquation, IZoneVariable } from '@quorvane/common';
import { ZoneEquationVariableRenderer } from './ZoneEquationVariableRenderer/ZoneEquationVariableRenderer';

export interface ZoneEquationRendererProps {
  zone_equation: IZoneEquation;
  depth: number;
  zone_index: number;
}

/** One node of the equation: a variable's box, or a block's two sides around its operator. */
export function ZoneEquationRenderer({ zone_equation, depth, zone_index }: ZoneEquationRendererProps) {
  if ('operator' in zone_equation) {
    if (!zone_equation.left || !zone_equation.right) {
      throw new Error('Arithmetic operator does not have a left and right side of operator');
    }
    return (
      <>
        {depth > 0 && <span className="text-[20px]">(</span>}
        <ZoneEquationRenderer zone_equation={zone_equation.left} depth={depth + 1} zone_index={zone_index} />
        <span className="px-1 font-bold">{zone_equation.operator}</span>
        <ZoneEquationRenderer zone_equation={zone_equation.right} depth={depth + 1} zone_index={zone_index} />
        {depth > 0 && <span className="text-[20px]">)</span>}
      </>
    );
  }
  if (!(zone_equation as Partial<IZoneVariable>).type) {
    throw new Error("Expected equation variable definition to have a 'type' property");
  }
  return <ZoneEquationVariableRenderer variable={zone_equation} zone_index={zone_index} depth={depth} />;
}

export interface ZoneEquationEditorProps {
  zone_index: number;
  zone_equation: IZoneEquation;
}

export function ZoneEquationEditor({ zone_index, zone_equation }: ZoneEquationEditorProps) {
  return (
    <div
      id={`zone-${zone_index}-equation-editor-container`}
      data-testid="zone-equation"
      className="flex min-w-0 flex-grow flex-row flex-nowrap items-center gap-1 overflow-x-auto py-1"
    >
      <ZoneEquationRenderer zone_equation={zone_equation} depth={0} zone_index={zone_index} />
    </div>
  );
}
