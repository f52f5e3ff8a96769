import type { Assessment } from '@quorvane/common';
import type { Ref } from 'react';
import { useWatch, type Control } from 'react-hook-form';
import { Spinner } from '../../design/feedback/Spinner';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { Form, type FormRef } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { Label } from '../../design/forms/label';
import { Select } from '../../design/inputs/Select';
import { useAvailableAssessments } from '../../hooks/useAvailableAssessments';
import { PreviewAssessmentInfo } from '../preview_assessment_info/PreviewAssessmentInfo';
import type { StepState } from '../../design/stepper/card-stepper-reducer';
import { selectAssessmentTypeSchema, type SelectAssessmentTypeFormData } from './schemas';

/** The selected assessment's summary, or nothing while none (or one not in the list) is selected. */
export function AssessmentTypeInformationPreview({ assessments, control }: { assessments: Assessment[]; control: Control<SelectAssessmentTypeFormData> }) {
  const selected = useWatch({ control, name: 'selected_assessment_id' });
  const assessment = assessments.find((candidate) => candidate.assessment_id === selected);
  if (assessment === undefined) return null;
  return <PreviewAssessmentInfo assessment={assessment} containerClassName="rounded-[6px] border border-[#D1D5DB] p-4" />;
}

export function SelectAssessmentTypeForm({ clinic_id, ref, savedState }: { clinic_id: string; ref?: Ref<FormRef<SelectAssessmentTypeFormData>>; savedState?: StepState }) {
  const { data: assessments, unreadable, error, isLoading } = useAvailableAssessments(clinic_id);
  const loaded = assessments !== undefined && error === undefined;
  return (
    <Form<SelectAssessmentTypeFormData>
      id="select-assessment-type-form"
      ref={ref}
      schema={selectAssessmentTypeSchema}
      defaultValues={savedState}
      onSubmit={() => {}}
      className="flex flex-col gap-6"
      render={({ form }) => (
        <>
          {loaded ? (
            <FormControl label="Select assessment type" id="selected_assessment_id" control={form.control}
              description="Please select an assessment type for this scanning session."
              input={({ field, id }) => (
                <Select id={id} options={assessments.map((assessment) => ({ label: assessment.title, value: assessment.assessment_id }))}
                  defaultValue={typeof field.value === 'string' ? field.value : undefined}
                  onSelect={(value) => field.onChange(typeof value === 'string' ? value : undefined)} />
              )} />
          ) : (
            <div className="flex w-full max-w-[576px] flex-col gap-2" aria-busy={isLoading || undefined}>
              <Label label="Select assessment type" id="selected_assessment_id" className="text-[#374151]" />
              <Spinner />
              <span className="text-[14px] text-[#6B7280]">Please select an assessment type for this scanning session.</span>
            </div>
          )}
          {loaded && (
            <UnshownRecords count={unreadable} singular="assessment" plural="assessments" rest="The clinic's other assessments can be chosen." />
          )}
          {loaded && <AssessmentTypeInformationPreview assessments={assessments} control={form.control} />}
        </>
      )}
    />
  );
}
