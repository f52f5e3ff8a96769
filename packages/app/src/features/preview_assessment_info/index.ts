export { PreviewAssessmentInfo, type PreviewAssessmentInfoProps } from './PreviewAssessmentInfo';
