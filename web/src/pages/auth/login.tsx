export { LoginPage as default } from '@quorvane/app/features/login/LoginPage.tsx';
