export { ClinicSettingsScreen as default } from '@quorvane/app/features/clinic_settings/ClinicSettingsScreen.tsx';
