export { ExportAnonymizedDatasetScreen as default } from '@quorvane/app/admin_features/export_anonymized_dataset/ExportAnonymizedDatasetScreen.tsx';
