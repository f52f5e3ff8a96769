import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import type { SyntheticEvent } from 'react';
import { Icon } from '../icons/Icon';

export interface TableRowAction<TData> {
  label: string;
  icon?: string;
  action: (item: TData) => void;
}

export interface TableRowSubmenu<TData> {
  label: string;
  icon?: string;
  sub: TableRowAction<TData>[];
}

export type TableRowActionDefinition<TData> = TableRowAction<TData> | TableRowSubmenu<TData>;

const isAction = <TData,>(entry: TableRowActionDefinition<TData>): entry is TableRowAction<TData> =>
  typeof (entry as TableRowAction<TData>).action === 'function';
const isSubmenu = <TData,>(entry: TableRowActionDefinition<TData>): entry is TableRowSubmenu<TData> =>
  Array.isArray((entry as TableRowSubmenu<TData>).sub);

// The menu is portalled out of the row, but its events still bubble through
// the component tree to the row: stop them so choosing an action is never
// also a press on the row.
const keepFromRow = (event: SyntheticEvent) => event.stopPropagation();

const MENU_CLASS_NAME = 'z-50 min-w-[220px] rounded-[6px] bg-white p-[5px] shadow-[0_10px_38px_-10px_rgba(22,23,24,0.35),0_10px_20px_-15px_rgba(22,23,24,0.2)]';
const ITEM_CLASS_NAME =
  'relative flex h-[25px] cursor-pointer select-none flex-row items-center rounded-[3px] pl-[25px] pr-[5px] text-[13px] outline-none data-[highlighted]:bg-[#F3F4F6]';

function ItemIcon({ icon }: { icon?: string }) {
  return icon === undefined ? null : (
    <span className="absolute left-[4px] flex items-center">
      <Icon name={icon} size={16} color="black" />
    </span>
  );
}

function ActionItem<TData>({ entry, item }: { entry: TableRowAction<TData>; item: TData }) {
  return (
    <DropdownMenu.Item className={ITEM_CLASS_NAME} onSelect={() => entry.action(item)}>
      <ItemIcon icon={entry.icon} />
      {entry.label}
    </DropdownMenu.Item>
  );
}

export function RowActionsMenu<TData>({ actions, item }: { actions: TableRowActionDefinition<TData>[]; item: TData }) {
  return (
    <div className="flex justify-center" onClick={keepFromRow} onPointerDown={keepFromRow}>
      <DropdownMenu.Root>
        <DropdownMenu.Trigger className="cursor-pointer rounded-[4px] p-1 outline-none focus-visible:ring-2 focus-visible:ring-[rgba(59,130,246,0.5)]" aria-label="Row actions">
          <Icon name="ellipsis-horizontal" size={24} color="primary" />
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content className={MENU_CLASS_NAME} sideOffset={5} onClick={keepFromRow} onPointerDown={keepFromRow}>
            {actions.map((entry, index) => {
              if (isAction(entry)) return <ActionItem key={index} entry={entry} item={item} />;
              if (!isSubmenu(entry)) return null;
              return (
                <DropdownMenu.Sub key={index}>
                  <DropdownMenu.SubTrigger className={ITEM_CLASS_NAME}>
                    <ItemIcon icon={entry.icon} />
                    {entry.label}
                    <span className="ml-auto flex items-center pl-[20px]">
                      <Icon name="chevron-forward" size={16} color="black" />
                    </span>
                  </DropdownMenu.SubTrigger>
                  <DropdownMenu.Portal>
                    <DropdownMenu.SubContent className={MENU_CLASS_NAME} sideOffset={2} alignOffset={-5} onClick={keepFromRow}>
                      {entry.sub.map((action, subIndex) => (
                        <ActionItem key={subIndex} entry={action} item={item} />
                      ))}
                    </DropdownMenu.SubContent>
                  </DropdownMenu.Portal>
                </DropdownMenu.Sub>
              );
            })}
            <DropdownMenu.Arrow className="fill-white" />
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </div>
  );
}
