export { AdminScreen as default } from '@quorvane/app/admin_features/admin_home/AdminScreen.tsx';
