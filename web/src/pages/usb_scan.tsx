export { UsbScanScreen as default } from '@quorvane/app/features/scan_session/single_scan/UsbScanScreen.tsx';
