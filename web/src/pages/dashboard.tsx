export { DashboardScreen as default } from '@quorvane/app';
