export { PatientOverviewScreen } from './PatientOverviewScreen';
export { patientHref, readPatientQuery, type PatientQuery } from './patientLinks';
