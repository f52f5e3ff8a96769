import { Button } from '../../../design/button/Button';
import { useToast } from '../../../contexts/toasts';
import { useOpenUpdateTileSettingsDialog } from './workspaceHooks';

/** Shown by a component that still lacks the settings it needs. */
export function UnconfiguredTileComponent({ tile_id }: { tile_id: string }) {
  const openSettings = useOpenUpdateTileSettingsDialog();
  const { createToast } = useToast();
  const open = () => {
    try {
      openSettings(tile_id);
    } catch (error) {
      console.error(error);
      createToast({ message: 'Failed to open tile settings editor dialog', variant: 'failure' });
    }
  };
  return (
    <div className="flex h-full w-full flex-grow flex-col items-center justify-center p-4">
      <Button variant="solid" colorScheme="primary" icon="settings" label="Update tile settings" onPress={open} />
    </div>
  );
}
