export { HomeScreen as default } from '@quorvane/app';
