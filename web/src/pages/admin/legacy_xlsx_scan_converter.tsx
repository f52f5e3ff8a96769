export { LegacyXlsxScanConverter as default } from '@quorvane/app/admin_features/legacy_xlsx_scan_converter/LegacyXlsxScanConverter.tsx';
