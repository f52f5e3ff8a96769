export { ViewRawScanScreen, rawScanBackHref, rawScanCacheKey } from './ViewRawScanScreen';
