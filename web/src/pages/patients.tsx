export { PatientsBrowserScreen as default } from '@quorvane/app';
