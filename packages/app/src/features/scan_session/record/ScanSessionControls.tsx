import { Button } from '../../../design/button/Button';
import { useToast } from '../../../contexts/toasts';
import { useAppDispatch } from '../../../store/hooks';
import { useShouldStartNewScans, useViewSessionOnly } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';

/** Live scanning on and off. Pausing stops only new scans: one under way finishes and is queued. */
export function ScanSessionControls() {
  const dispatch = useAppDispatch();
  const { createToast } = useToast();
  const scanning = useShouldStartNewScans();
  const viewOnly = useViewSessionOnly();
  const toggle = () => {
    dispatch(scanSessionActions.setShouldStartNewScans(!scanning));
    createToast({
      message: scanning ? 'Live scanning disabled; no new scans will start...' : 'Live scanning enabled; a scan will start soon...',
      variant: 'primary',
      duration: 3000,
    });
  };
  return (
    <div className="flex w-full flex-row items-center justify-center p-4">
      <Button
        variant="solid"
        colorScheme="primary"
        icon={scanning ? 'pause' : 'play'}
        label={scanning ? 'Pause Scanning' : 'Start Scanning'}
        disabled={viewOnly}
        onPress={toggle}
      />
    </div>
  );
}
