export { LoginPage as default } from '@quorvane/app';
