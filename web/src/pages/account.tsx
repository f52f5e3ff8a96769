export { AccountScreen as default } from '@quorvane/app/features/account/AccountScreen.tsx';
