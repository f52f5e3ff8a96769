export { StartScanSessionScreen as default } from '@quorvane/app/features/start_scan_session/StartScanSessionScreen.tsx';
