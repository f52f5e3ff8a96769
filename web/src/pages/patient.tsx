export { PatientOverviewScreen as default } from '@quorvane/app/features/patient_overview/PatientOverviewScreen.tsx';
