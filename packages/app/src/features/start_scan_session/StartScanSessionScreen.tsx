import { useTRPC } from '@quorvane/trpc-client';
import { useEffect, useRef, type ReactElement, type Ref } from 'react';
import { useToast } from '../../contexts/toasts';
import type { FormRef } from '../../design/forms/Form';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { CardStepper, type CardStepDefinition } from '../../design/stepper/CardStepper';
import type { StepState } from '../../design/stepper/card-stepper-reducer';
import { asApiClientSession, useAuth } from '../auth/useAuth';
import { ConfirmElectrodesAttachedForm } from './ConfirmElectrodesAttachedForm';
import { PatientHealthInfoShiftsProvider, useHealthShifts } from './healthShifts';
import { SelectAssessmentTypeForm } from './SelectAssessmentTypeForm';
import { newStartSessionAttempts, submitStartScanSession, type StartSessionQuery } from './submitStartScanSession';
import { UpdatePatientHealthInfoForm } from './UpdatePatientHealthInfoForm';

type PanelRef = Ref<FormRef<any>>; // eslint-disable-line @typescript-eslint/no-explicit-any

interface WizardContext {
  clinic_id: string;
}

const steps: CardStepDefinition<WizardContext>[] = [
  {
    title: 'Update Information',
    subTitle: 'Let us know if your health information has changed.',
    activeStepContent: 'Has this patient experienced any significant health shifts?',
    activeStepPanelContent: ({ ref, savedState }: { ref?: PanelRef; savedState?: StepState }) => <UpdatePatientHealthInfoForm ref={ref} savedState={savedState} />,
  },
  {
    title: 'Prepare Scan',
    subTitle: 'Steps to set up an accurate scan.',
    activeStepContent: 'Attach the electrodes as indicated in the diagrams.',
    activeStepPanelContent: ({ ref, savedState }: { ref?: PanelRef; savedState?: StepState }) => <ConfirmElectrodesAttachedForm ref={ref} savedState={savedState} />,
  },
  {
    title: 'Select Assessment Type',
    subTitle: 'Let us know what you are measuring!',
    activeStepContent: 'Is this a standard check-up or are you performing an invocation test?',
    activeStepPanelContent: ({ ctx, ref, savedState }: { ctx: WizardContext; ref?: PanelRef; savedState?: StepState }) => (
      <SelectAssessmentTypeForm clinic_id={ctx.clinic_id} ref={ref} savedState={savedState} />
    ),
  },
];

function withQuery(route: string, entries: [string, string | null][]): string {
  const given = entries.filter((entry): entry is [string, string] => entry[1] !== null && entry[1] !== '');
  return `${route}?${new URLSearchParams(given).toString()}`;
}

export function startSessionBackHref(query: StartSessionQuery): string {
  if (query.clinic_id && query.patient_id) {
    return withQuery('/patient', [
      ['clinic_id', query.clinic_id], ['patient_id', query.patient_id],
      ['patient_name', query.patient_name], ['patient_sex', query.patient_sex],
    ]);
  }
  if (query.clinic_id) return withQuery('/patients', [['clinic_id', query.clinic_id]]);
  return '/patients';
}

function StartScanSessionWizard({ query, cardTitle }: { query: StartSessionQuery; cardTitle?: ReactElement }) {
  const shifts = useHealthShifts();
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  // What earlier attempts stored lives as long as the wizard, so a retry
  // neither stores the biometrics again nor makes a second session.
  const attempts = useRef(newStartSessionAttempts());
  const sending = useRef(false);

  const onSubmit = async (values: unknown[]) => {
    if (sending.current) return;
    sending.current = true;
    try {
      const href = await submitStartScanSession({
        values, shifts, query, trpc, auth: asApiClientSession(auth),
        createToast, attempts: attempts.current,
      });
      if (href !== null) navigate(href);
    } finally {
      sending.current = false;
    }
  };

  return <CardStepper<WizardContext> cardTitle={cardTitle} steps={steps} ctx={{ clinic_id: query.clinic_id ?? '' }} onSubmit={onSubmit} />;
}

/** Starts a new scan session for a patient in three steps, then hands over to the session loader. */
export function StartScanSessionScreen() {
  const current = useCurrentQuery();
  const query: StartSessionQuery = {
    clinic_id: current.get('clinic_id'),
    patient_id: current.get('patient_id'),
    patient_name: current.get('patient_name'),
    patient_sex: current.get('patient_sex'),
  };
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  const noClinic = !query.clinic_id;
  const reported = useRef(false);
  useEffect(() => {
    if (!noClinic || reported.current) return;
    reported.current = true;
    createToast({ message: 'Invalid clinic UUID', variant: 'failure' });
    navigate('/patients');
  });

  return (
    <Page
      title="Start Scan Session"
      titleIconName="fitness"
      accountHref="/account"
      backHref={startSessionBackHref(query)}
      customCard={({ cardTitle }) => (
        <PatientHealthInfoShiftsProvider>
          <StartScanSessionWizard query={query} cardTitle={cardTitle as ReactElement | undefined} />
        </PatientHealthInfoShiftsProvider>
      )}
    />
  );
}
