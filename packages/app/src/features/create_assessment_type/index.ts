export { CreateAssessmentForm, CREATE_ASSESSMENT_FORM_ID, type CreateAssessmentFormProps } from './CreateAssessmentForm';
export { CreateClinicAssessmentDialog, type CreateClinicAssessmentDialogProps } from './CreateClinicAssessmentDialog';
export { submitCreateAssessmentForm, type SubmitCreateAssessmentFormOptions } from './submitCreateAssessmentForm';
export {
  TagFieldArray, CreateAssessmentTagFormElement, type TagFieldArrayProps, type CreateAssessmentTagFormElementProps,
} from './TagFieldArray';
