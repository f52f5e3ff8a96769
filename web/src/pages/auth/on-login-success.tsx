export { OnLoginSuccessScreen as default } from '@quorvane/app/features/login/OnLoginSuccessScreen.tsx';
