export { ImportLegacyDataScreen as default } from '@quorvane/app/admin_features/import_legacy_data/ImportLegacyDataScreen.tsx';
