export { OnLoginSuccessScreen as default } from '@quorvane/app';
