import { Page } from '../../design/frame/Page';
import { CreateAssessmentForm } from '../../features/create_assessment_type/CreateAssessmentForm';

/** Every assessment made here is a global one, offered to every clinic. */
export function ManageAssessmentsScreen() {
  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/manage_assessments">
      <div className="flex w-full max-w-[576px] flex-col self-center">
        <CreateAssessmentForm ownership={{ global: true }} />
      </div>
    </Page>
  );
}
