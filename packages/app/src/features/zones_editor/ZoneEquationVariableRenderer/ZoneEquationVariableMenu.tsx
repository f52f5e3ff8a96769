import { arithmeticOperatorsIconsMap, MAX_ZONE_EQUATION_DEPTH, type IZoneVariable, type ZoneEquationArithmeticBuildingBlockType } from '@quorvane/common';
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Icon } from '../../../design/icons/Icon';
import { cn } from '../../../utils/cn';
import { useZonesEditorContext } from '../ZonesEditorContext';

export interface ZoneEquationVariableMenuProps {
  label: string;
  variable: IZoneVariable;
  zone_index: number;
  depth: number;
  disabled: boolean;
}

const OPERATOR_ITEMS: { label: string; operator: ZoneEquationArithmeticBuildingBlockType }[] = [
  { label: 'Add to variable', operator: '+' },
  { label: 'Subtract variable', operator: '-' },
  { label: 'Multiply variable', operator: '*' },
  { label: 'Divide variable', operator: '/' },
];

const ITEM_CLASS_NAME =
  'flex cursor-pointer select-none flex-row items-center gap-2 rounded-[4px] px-2 py-1 outline-none data-[highlighted]:bg-[#F3F4F6] ' +
  'data-[disabled]:cursor-not-allowed data-[disabled]:text-[#9CA3AF] data-[disabled]:data-[highlighted]:bg-transparent';

interface MenuItemProps { label: string; icon: string; color?: string; disabled?: boolean; opensDialog?: boolean; onSelect: () => void }

function MenuItem({ label, icon, color = 'black', disabled, opensDialog, onSelect }: MenuItemProps) {
  return (
    <DropdownMenu.Item className={ITEM_CLASS_NAME} disabled={disabled} aria-haspopup={opensDialog ? 'dialog' : undefined} onSelect={onSelect}>
      <Icon name={icon} size={18} color={disabled ? '#9CA3AF' : color} />
      <span className={cn(!disabled && color === 'red' && 'text-[red]')}>{label}</span>
    </DropdownMenu.Item>
  );
}

const Separator = () => <DropdownMenu.Separator className="my-1 h-px bg-[#E5E7EB]" />;

/** A variable's box; pressing it offers to replace, combine or delete the variable. */
export function ZoneEquationVariableMenu({ label, variable, zone_index, depth, disabled }: ZoneEquationVariableMenuProps) {
  const editor = useZonesEditorContext();
  const openDialog = (dialog_action: 'replace' | ZoneEquationArithmeticBuildingBlockType) =>
    editor?.dispatch({ type: 'open_dialog', dialog_action, zone_index, variable_id: variable.id });
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger
        disabled={disabled}
        className={cn(
          'flex h-[40px] w-[8rem] shrink-0 items-center justify-center rounded-[4px] border-2 border-dotted border-black px-1 text-center text-[14px] shadow-md outline-none',
          'focus-visible:ring-2 focus-visible:ring-[rgba(59,130,246,0.5)]',
          disabled ? 'cursor-not-allowed bg-[#9CA3AF]' : 'cursor-pointer bg-[#E5E7EB] hover:bg-[#F3F4F6]',
        )}
      >
        <span className="truncate">{label}</span>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          side="bottom"
          sideOffset={4}
          collisionPadding={4}
          className="z-50 flex min-w-[220px] flex-col rounded-[6px] border border-[#E5E7EB] bg-white p-2 shadow-md"
        >
          <DropdownMenu.Label className="px-2 pb-1 font-bold">Zone Equation Variable Menu</DropdownMenu.Label>
          <MenuItem label="Replace variable" icon="repeat" opensDialog onSelect={() => openDialog('replace')} />
          <Separator />
          {/* Combining a variable puts a block in its place: at the deepest level there is no room for one. */}
          {OPERATOR_ITEMS.map(({ label: itemLabel, operator }) => (
            <MenuItem key={operator} label={itemLabel} icon={arithmeticOperatorsIconsMap[operator]} opensDialog
              disabled={depth >= MAX_ZONE_EQUATION_DEPTH} onSelect={() => openDialog(operator)} />
          ))}
          <Separator />
          {/* The variable at depth 0 is the whole equation: it can be replaced, never deleted. */}
          <MenuItem
            label="Delete variable"
            icon="trash"
            color="red"
            disabled={depth === 0}
            onSelect={() => editor?.dispatch({ type: 'remove_variable', zone_index, variable_id: variable.id })}
          />
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
