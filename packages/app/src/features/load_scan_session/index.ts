export { LoadScanSessionScreen } from './LoadScanSessionScreen';
export * from './prepareScanSession';
