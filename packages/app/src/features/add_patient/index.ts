export { AddPatientScreen } from './AddPatientScreen';
export { buildCreatePatientOptions, getAddedPatientHref } from './createPatientOptions';
export { accountInfoForm, healthInfoSchema, personalInfoSchema, LATEST_DATE_OF_BIRTH } from './schemas';
