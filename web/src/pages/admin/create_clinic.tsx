export { CreateClinicScreen as default } from '@quorvane/app/admin_features/clinics_and_users/CreateClinicScreen.tsx';
