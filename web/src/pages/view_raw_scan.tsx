export { ViewRawScanScreen as default } from '@quorvane/app/features/raw_scan/ViewRawScanScreen.tsx';
