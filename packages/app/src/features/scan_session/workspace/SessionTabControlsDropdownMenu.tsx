import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { Icon } from '../../../design/icons/Icon';
import { cn } from '../../../utils/cn';
import { useLayoutControlsActions } from './useLayoutControlsActions';

const ITEM_CLASS_NAME =
  'group flex cursor-pointer select-none flex-row items-center gap-2 rounded-[4px] px-2 py-1.5 text-[14px] text-black outline-none data-[highlighted]:font-bold data-[highlighted]:text-white';

/** The rows, built when the menu opens, so they fit the tab and the tile as they are then. */
function MenuRows({ tile_id }: { tile_id?: string }) {
  const actions = useLayoutControlsActions({ tile_id });
  return (
    <>
      {actions.map((action) => (
        <DropdownMenu.Item
          key={action.id}
          aria-haspopup={action.opensDialog ? 'dialog' : undefined}
          className={cn(ITEM_CLASS_NAME, action.destructive ? 'data-[highlighted]:bg-negative' : 'data-[highlighted]:bg-primary')}
          onSelect={() => action.onPress()}
        >
          <span className="flex h-[20px] w-[20px] items-center justify-center">
            {action.icon !== undefined && <Icon name={action.icon} size={20} color="currentColor" />}
          </span>
          {action.label}
        </DropdownMenu.Item>
      ))}
    </>
  );
}

/** The tab menu, or with a tile id that tile's menu. */
export function SessionTabControlsDropdownMenu({ tile_id }: { tile_id?: string }) {
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger
        className="flex h-[32px] w-[32px] cursor-pointer items-center justify-center rounded-[4px] outline-none focus-visible:ring-2 focus-visible:ring-primary"
        aria-label={tile_id === undefined ? 'Tab menu' : 'Tile menu'}
      >
        <Icon name="ellipsis-vertical" size={20} color="primary" />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          collisionPadding={4}
          className="z-50 flex min-w-[220px] flex-col rounded-[6px] border border-primary-light bg-white p-1 shadow-md"
        >
          <MenuRows tile_id={tile_id} />
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
