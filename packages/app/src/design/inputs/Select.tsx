import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useImperativeHandle, useState, type Ref } from 'react';
import { cn } from '../../utils/cn';
import { Icon } from '../icons/Icon';
import { inputRowClassName } from './TextInput';
import {
  isSelected, nextSelection, selectPreviewText, type SelectOptionDef, type SelectPlaceholder, type SelectSelection,
} from './select-logic';

export type { SelectOptionDef, SelectSelection } from './select-logic';

export interface SelectRef {
  value: () => SelectSelection;
}

export interface SelectProps {
  id: string;
  options: SelectOptionDef[];
  multiple?: boolean;
  defaultValue?: SelectSelection;
  onSelect?: (selection: SelectSelection) => void;
  placeholder?: SelectPlaceholder;
  constantPreviewText?: string;
  iconLeft?: string;
  disabled?: boolean;
  containerClassName?: string;
  dropdownClassName?: string;
  dropdownMenuTitle?: string;
  /** The id of the label that names this choice (a FormControl's label is "<field>-label"). */
  'aria-labelledby'?: string;
  ref?: Ref<SelectRef>;
}

export function Select({
  id, options, multiple = false, defaultValue, onSelect, placeholder, constantPreviewText, iconLeft, disabled = false,
  containerClassName, dropdownClassName, dropdownMenuTitle, 'aria-labelledby': labelledBy, ref,
}: SelectProps) {
  const [selection, setSelection] = useState<SelectSelection>(defaultValue);
  useImperativeHandle(ref, () => ({ value: () => selection }));
  const preview = selectPreviewText({ options, selection, multiple, placeholder, constantPreviewText });

  const choose = (value: string) => {
    const next = nextSelection(selection, value, multiple);
    setSelection(next);
    try {
      onSelect?.(next);
    } catch (error) {
      console.error('Select onSelect failed', error);
    }
  };

  // A button, so a form's label names it (the label's id is the field's id +
  // "-label"); the preview text is the value it holds, not its name.
  const field = (
    <button
      type="button"
      id={id}
      disabled={disabled}
      aria-disabled={disabled || undefined}
      // The label, then the choice shown: the name holds the text a user sees on the field.
      aria-labelledby={`${labelledBy ?? `${id}-label`} ${id}-preview`}
      className={cn(
        inputRowClassName,
        'w-full text-left focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-[rgba(59,130,246,0.5)]',
        disabled ? 'cursor-not-allowed bg-[#F3F4F6]' : 'cursor-pointer bg-white',
        containerClassName,
      )}
    >
      {iconLeft !== undefined && <Icon name={iconLeft} size={24} color="black" />}
      {/* The whole choice, wrapped in a narrow field (a scan's name and time in a small tile) rather than scrolled out of sight. */}
      <span id={`${id}-preview`} className="min-w-0 flex-grow px-2 text-tertiary [overflow-wrap:anywhere]">
        {preview}
      </span>
      <Icon name="chevron-down" size={24} color="black" />
    </button>
  );
  if (disabled) return field;

  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>{field}</DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        {/* No taller than the room on the side it opens to: a long list scrolls rather than running off the window. */}
        <DropdownMenu.Content
          collisionPadding={4}
          sideOffset={4}
          className={cn(
            'z-50 flex max-h-[min(350px,var(--radix-dropdown-menu-content-available-height))] min-w-[250px] flex-col gap-2 overflow-y-auto rounded-[6px] border border-[#E5E7EB] bg-white p-4 shadow-md',
            dropdownClassName,
          )}
        >
          <DropdownMenu.Label className="text-[18px] font-bold">
            {dropdownMenuTitle ?? (multiple ? 'Select multiple options' : 'Select an option')}
          </DropdownMenu.Label>
          {options.map((option) => {
            const selected = isSelected(selection, option.value);
            return (
              <DropdownMenu.Item
                key={option.value}
                aria-checked={selected}
                role="menuitemcheckbox"
                // A multiple choice stays open for the next pick.
                onSelect={(event) => {
                  if (multiple) event.preventDefault();
                  choose(option.value);
                }}
                className={cn(
                  'flex cursor-pointer flex-row items-center gap-2 rounded-[6px] border bg-[#F3F4F6] p-2 outline-none',
                  'hover:bg-[#E5E7EB] data-[highlighted]:bg-[#E5E7EB]',
                  selected ? 'border-[#22C55E]' : 'border-transparent',
                  dropdownClassName,
                )}
              >
                {option.icon !== undefined && <Icon name={option.icon} size={24} />}
                <span className="flex-grow">{option.label}</span>
                {selected && <Icon name="checkmark" size={24} color="limegreen" />}
              </DropdownMenu.Item>
            );
          })}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
