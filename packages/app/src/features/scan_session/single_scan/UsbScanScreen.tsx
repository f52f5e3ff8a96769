import { takeUsbScan } from '../takeUsbScan';
import { ScanScreen } from './ScanScreen';

/** The page of "/usb_scan": one scan of a patient outside any session, taken as soon as the page opens. */
export function UsbScanScreen() {
  return <ScanScreen takeScan={takeUsbScan} />;
}
