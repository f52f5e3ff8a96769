export { AddPatientScreen as default } from '@quorvane/app/features/add_patient/AddPatientScreen.tsx';
