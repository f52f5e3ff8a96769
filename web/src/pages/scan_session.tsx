export { ScanSessionScreenHOC as default } from '@quorvane/app/features/scan_session/ScanSessionScreen.tsx';
