import { Spinner } from '../../design/feedback/Spinner';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { useAvailableAssessments } from '../../hooks/useAvailableAssessments';
import { CreateClinicAssessmentDialog } from '../create_assessment_type/CreateClinicAssessmentDialog';
import { PreviewAssessmentInfo } from '../preview_assessment_info/PreviewAssessmentInfo';
import type { SettingsViewComponentProps } from './settingsViews';

export function ClinicAssessmentsSettings({ clinic_id }: SettingsViewComponentProps) {
  const { data: assessments, unreadable } = useAvailableAssessments(clinic_id);
  return (
    <div className="flex max-h-[70vh] flex-col gap-4 overflow-y-auto">
      <div className="flex flex-row items-center gap-2">
        <h3 className="text-lg font-bold">Clinic Assessments:</h3>
        <CreateClinicAssessmentDialog clinic_id={clinic_id} />
      </div>
      <UnshownRecords count={unreadable} singular="assessment" plural="assessments" rest="The clinic's other assessments are listed below." />
      {/* A failed read keeps the spinner, as the first load does. */}
      {!Array.isArray(assessments) ? (
        <Spinner />
      ) : (
        assessments.map((assessment) => (
          <div key={assessment.assessment_id} className="rounded-[6px] border-2 border-dashed border-gray-400 p-4" data-testid="clinic-assessment">
            <PreviewAssessmentInfo assessment={assessment} />
          </div>
        ))
      )}
    </div>
  );
}
