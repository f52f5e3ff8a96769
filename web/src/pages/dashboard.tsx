export { DashboardScreen as default } from '@quorvane/app/features/dashboard/DashboardScreen.tsx';
