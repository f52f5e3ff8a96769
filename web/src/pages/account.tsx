export { AccountScreen as default } from '@quorvane/app';
