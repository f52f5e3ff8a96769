import { useState } from 'react';
import { useSWRConfig } from 'swr';
import { Button } from '../../design/button/Button';
import { Dialog } from '../../design/dialog/Dialog';
import { getAvailableAssessmentsSWRCacheKey } from '../../hooks/useAvailableAssessments';
import { CreateAssessmentForm } from './CreateAssessmentForm';

export interface CreateClinicAssessmentDialogProps {
  clinic_id: string;
}

/** The clinic's own assessment types are created here, beside the heading of its assessments. */
export function CreateClinicAssessmentDialog({ clinic_id }: CreateClinicAssessmentDialogProps) {
  const [open, setOpen] = useState(false);
  const { mutate } = useSWRConfig();
  return (
    <Dialog
      title="Create assessment for clinic"
      description="Create an assessment that can be used by clinicians of your clinic for your patients' scan sessions."
      open={open}
      onOpenChange={setOpen}
      trigger={<Button icon="create-outline" variant="ghost" colorScheme="tertiary" aria-label="Create assessment for clinic" onPress={() => setOpen(true)} />}
      content={
        // Mounted only while open, so each opening starts from empty fields.
        open && (
          <CreateAssessmentForm
            ownership={{ clinic_id }}
            hide_title
            onSuccessfulSubmit={() => {
              setOpen(false);
              void mutate(getAvailableAssessmentsSWRCacheKey(clinic_id));
            }}
          />
        )
      }
    />
  );
}
