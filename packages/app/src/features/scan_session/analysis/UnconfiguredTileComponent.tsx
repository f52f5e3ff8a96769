import { Button } from '../../../design/button/Button';
import { useAppDispatch } from '../../../store/hooks';
import { scanSessionActions } from '../scanSessionManagerSlice';

/** Shown by a component that lacks the settings it needs; opens the tile's settings dialog. */
export function UnconfiguredTileComponent({ tile_id }: { tile_id: string }) {
  const dispatch = useAppDispatch();
  return (
    <div className="flex w-full flex-grow flex-col items-center justify-center p-2">
      <Button
        label="Update tile settings"
        icon="settings"
        aria-haspopup="dialog"
        onPress={() => dispatch(scanSessionActions.setUpdateTileComponentSettingsDialogOpen(tile_id))}
      />
    </div>
  );
}
