import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ZonesEditorContext, type ZonesEditorContextValue } from '../ZonesEditorContext';
import { ZoneEquationVariableMenu } from './ZoneEquationVariableMenu';

const VARIABLE = { type: 'scalar', id: '00000000-0000-4000-8000-0000000000a1', value: 2 } as const;

function openMenuAt(depth: number) {
  const dispatch = vi.fn();
  const editor = { state: { editor_state: { disabled: false } }, dispatch } as unknown as ZonesEditorContextValue;
  render(
    <ZonesEditorContext.Provider value={editor}>
      <ZoneEquationVariableMenu label="2" variable={VARIABLE} zone_index={0} depth={depth} disabled={false} />
    </ZonesEditorContext.Provider>,
  );
  fireEvent.pointerDown(screen.getByRole('button', { name: '2' }), { button: 0, pointerType: 'mouse' });
  const operatorItems = ['Add to variable', 'Subtract variable', 'Multiply variable', 'Divide variable'].map((name) =>
    screen.getByRole('menuitem', { name }),
  );
  return { operatorItems, replace: screen.getByRole('menuitem', { name: 'Replace variable' }) };
}

describe('variable menu at the deepest level', () => {
  it.each([
    [31, false],
    [32, true],
  ])('a variable under %i blocks: combining it disabled %s, replacing it always offered', (depth, disabled) => {
    const { operatorItems, replace } = openMenuAt(depth);
    for (const item of operatorItems) expect(item.hasAttribute('data-disabled')).toBe(disabled);
    expect(replace.hasAttribute('data-disabled')).toBe(false);
  });
});
