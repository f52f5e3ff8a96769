import { Page } from '../../design/frame/Page';
import { CreateAssessmentForm } from '../../features/create_assessment_type/CreateAssessmentForm';

/** Every assessment made here is a global one, offered to every clinic. */
export function ManageAssessmentsScreen() {
  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/manage_assessments">
      <CreateAssessmentForm ownership={{ global: true }} />
    </Page>
  );
}
