export { LoadScanSessionScreen as default } from '@quorvane/app/features/load_scan_session/LoadScanSessionScreen.tsx';
