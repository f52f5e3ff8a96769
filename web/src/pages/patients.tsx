export { PatientsBrowserScreen as default } from '@quorvane/app/features/browse_patients/PatientsBrowserScreen.tsx';
