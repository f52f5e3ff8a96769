import * as Sentry from '@sentry/react';
import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef, type ReactElement } from 'react';
import { useToast } from '../../contexts/toasts';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { CardStepper } from '../../design/stepper/CardStepper';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { buildCreatePatientOptions, getAddedPatientHref } from './createPatientOptions';
import { addPatientSteps } from './steps';

function patientsHref(clinic_id: string | null): string {
  return clinic_id === null ? '/patients' : `/patients?${new URLSearchParams({ clinic_id }).toString()}`;
}

/** Registers a new patient with the clinic in three steps, then opens the patient. */
export function AddPatientScreen() {
  const clinic_id = useCurrentQuery().get('clinic_id');
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  // One submission at a time, and none after the patient exists: a second
  // press must not register the patient twice.
  const submission = useRef<'idle' | 'sending' | 'added'>('idle');

  const noClinic = clinic_id === null;
  const reportedNoClinic = useRef(false);
  useEffect(() => {
    if (!noClinic || reportedNoClinic.current) return;
    reportedNoClinic.current = true;
    createToast({ message: 'Invalid clinic UUID', variant: 'failure' });
    navigate('/patients');
  });

  const onSubmit = async (values: unknown[]) => {
    if (submission.current !== 'idle') return;
    if (!trpc.initialized) {
      createToast({ message: 'tRPC not ready; please try again in a few seconds...', variant: 'failure' });
      return;
    }
    if (!auth.isAuthenticated) {
      createToast({ message: 'You must be logged in to add a patient', variant: 'failure' });
      return;
    }
    trpc.setAuth(asApiClientSession(auth));
    if (clinic_id === null) {
      createToast({ message: 'Invalid clinic UUID', variant: 'failure' });
      throw new Error('Invalid clinic UUID');
    }
    let options;
    try {
      options = buildCreatePatientOptions(values, clinic_id, auth.user?.sub);
    } catch (error) {
      console.error(error);
      createToast({ message: 'Failed to prepare form data for submission', variant: 'failure' });
      throw error;
    }
    submission.current = 'sending';
    try {
      const added = await trpc
        .getClient()
        .clinics.add_patient.mutate(options, { context: { requiredScopes: ['create:patients'] } });
      submission.current = 'added';
      createToast({ message: `Successfully added patient ${options.firstName} ${options.lastName}`, variant: 'success' });
      navigate(getAddedPatientHref(added.user_id, clinic_id, options));
    } catch (error) {
      submission.current = 'idle';
      console.error(error);
      Sentry.captureException(error);
      createToast({ message: 'Failed to submit form data', variant: 'failure' });
    }
  };

  return (
    <Page
      title="Add Patient"
      titleIconName="add"
      backHref={patientsHref(clinic_id)}
      accountHref="/account"
      customCard={({ cardTitle }) => (
        <CardStepper cardTitle={cardTitle as ReactElement | undefined} steps={addPatientSteps} submitButtonText="Submit" debug={false} onSubmit={onSubmit} />
      )}
    />
  );
}
