export { Custom404ErrorComponent as default } from '@quorvane/app';
