export { ManageClinicsScreen as default } from '@quorvane/app/admin_features/clinics_and_users/ManageClinicsScreen.tsx';
