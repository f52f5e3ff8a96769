export { PastPatientScanSessionsScreen as default } from '@quorvane/app/features/patient_past_sessions/PastPatientScanSessionsScreen.tsx';
