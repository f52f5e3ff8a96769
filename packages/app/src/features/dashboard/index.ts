export { AdminDashboardLink } from './AdminDashboardLink';
export { DashboardScreen } from './DashboardScreen';
export { MyClinicsTable, checkedClinicId, toMyClinicsTableRow, type MyClinicsTableRow } from './MyClinicsTable';
