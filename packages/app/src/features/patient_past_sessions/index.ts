export { PastPatientScanSessionsScreen } from './PastPatientScanSessionsScreen';
export { PastSessionsTable, patientSessionsCacheKey, type PastSessionsTableProps } from './PastSessionsTable';
export { toSessionsTableRows, type SessionsTableDataType } from './sessionsTable';
