export { AddPatientScreen as default } from '@quorvane/app';
