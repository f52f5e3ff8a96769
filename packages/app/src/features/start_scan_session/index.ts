export { StartScanSessionScreen } from './StartScanSessionScreen';
export { PatientHealthInfoShiftsProvider, useHasHealthShifted, useSetHealthShifted } from './healthShifts';
export { UpdatePatientHealthInfoForm } from './UpdatePatientHealthInfoForm';
export { ConfirmElectrodesAttachedForm } from './ConfirmElectrodesAttachedForm';
export { SelectAssessmentTypeForm, AssessmentTypeInformationPreview } from './SelectAssessmentTypeForm';
export * from './submitStartScanSession';
export * from './schemas';
