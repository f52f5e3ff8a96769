export { PatientsBrowserScreen, clinicPatientsCacheKey } from './PatientsBrowserScreen';
export { getAddPatientHref, getPatientOverviewHref, type PatientOverviewLink } from './patientLinks';
export { patientsTableColumns, sexLabel, toPatientsTableData, type PatientsTableData } from './patientsTable';
