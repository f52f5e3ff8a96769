import { useEffect, useReducer, useRef, type ComponentType, type KeyboardEvent, type ReactElement, type Ref } from 'react';
import { useToast } from '../../contexts/toasts';
import { Card } from '../frame/Card';
import type { FormRef } from '../forms/Form';
import { cardStepperReducer, initialCardStepperState, type StepState } from './card-stepper-reducer';
import { Stepper, type StepDefinition } from './Stepper';

export interface CardStepPanelProps<TCtx> {
  ctx: TCtx;
  /** What the step's form held when the user last left it ({} before that): the form starts from it. */
  savedState?: StepState;
  ref?: Ref<FormRef<any>>; // eslint-disable-line @typescript-eslint/no-explicit-any
}

export interface CardStepDefinition<TCtx = unknown> extends StepDefinition {
  activeStepPanelContent: ComponentType<CardStepPanelProps<TCtx>>;
}

export interface CardStepperProps<TCtx = unknown> {
  cardTitle?: ReactElement;
  steps: CardStepDefinition<TCtx>[];
  submitButtonText?: string;
  onSubmit: (values: StepState[]) => Promise<unknown> | unknown;
  ctx?: TCtx;
  debug?: boolean;
  defaultStep?: number;
}

// Input types in which Enter means "done with this field" rather than a key of
// the control itself (as the browser's own implicit submission counts them).
const SINGLE_LINE_INPUT = new Set([
  'text', 'search', 'url', 'tel', 'email', 'password', 'number', 'date', 'datetime-local', 'month', 'week', 'time',
]);

/** After the next drawing, when what a state change shows is on the page. */
const afterDrawing = (work: () => void) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => work());
  else setTimeout(work, 0);
};

/**
 * Brings a refused step's first refused field to the middle of the window,
 * clear of the toast in its corner, and puts the keyboard on it: in a long
 * step the field may lie below the window.
 */
function showFirstRefusedField(panel: HTMLElement | null): void {
  const alert = panel?.querySelector<HTMLElement>('[role="alert"]');
  if (!alert) return;
  // The field's control: its label, input and message together.
  const field = alert.parentElement ?? alert;
  field.scrollIntoView({ block: 'center' });
  field.querySelector<HTMLElement>('input:not([type="hidden"]), textarea, button, [tabindex]:not([tabindex="-1"])')?.focus({ preventScroll: true });
}

function isEnterInSingleLineField(event: KeyboardEvent): boolean {
  if (event.key !== 'Enter' || event.defaultPrevented || event.nativeEvent.isComposing) return false;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  const target = event.target;
  return target instanceof HTMLInputElement && SINGLE_LINE_INPUT.has(target.type);
}

export function CardStepper<TCtx>({
  cardTitle, steps, submitButtonText = 'Submit', onSubmit, ctx, debug = false, defaultStep = 0,
}: CardStepperProps<TCtx>) {
  const { createToast } = useToast();
  const [state, dispatch] = useReducer(cardStepperReducer, initialCardStepperState(steps.length, defaultStep));
  const panel = useRef<FormRef<StepState>>(null);
  const stepper = useRef<HTMLDivElement>(null);
  const panelBox = useRef<HTMLDivElement>(null);
  const panelTop = useRef<HTMLDivElement>(null);
  const shownStep = useRef(state.activeStep);
  // A new step starts at its own top: the window kept the last step's place,
  // which in a long step left the new one's title above the window.
  useEffect(() => {
    if (shownStep.current === state.activeStep) return;
    shownStep.current = state.activeStep;
    const top = panelTop.current;
    if (top && top.getBoundingClientRect().top < 0) top.scrollIntoView({ block: 'start' });
  }, [state.activeStep]);
  const debugToast = (message: string, variant: 'primary' | 'success' | 'failure') => {
    if (debug) createToast({ message, variant });
  };
  const form = {
    validate: (values: StepState) => {
      if (!panel.current) throw new Error('Form ref is not set');
      // One toast for a refused step: the stepper's own, below; the fields show what is wrong.
      return panel.current.validate(values, { quiet: true });
    },
    values: () => {
      if (!panel.current) throw new Error('Form ref is not set');
      return panel.current.values();
    },
  };

  const activeStep = steps[state.activeStep];
  if (steps.length > 0 && !activeStep) throw new Error(`Invalid active step: ${state.activeStep}`);

  const stepIsValid = async () => {
    if (!panel.current) {
      debugToast('No active panel form found', 'failure');
      return false;
    }
    debugToast(`Validating step ${state.activeStep + 1} form`, 'primary');
    try {
      return await form.validate(form.values());
    } catch {
      return false;
    }
  };
  const canGoNext = async () => {
    const valid = await stepIsValid();
    if (!valid) {
      createToast({ message: 'Form invalid. Cannot proceed yet', variant: 'failure' });
      afterDrawing(() => showFirstRefusedField(panelBox.current));
    }
    return valid;
  };

  const onActiveStepChange = async (next: number, prev: number) => {
    if (next < 0 || next >= steps.length) throw new Error(`Invalid new step: ${next}`);
    if (prev < 0 || prev >= steps.length) throw new Error(`Invalid previous step: ${prev}`);
    if (Math.abs(next - prev) > 1) throw new Error(`Invalid step change: ${prev} -> ${next}`);
    if (!panel.current) {
      dispatch({ type: 'setActiveStep', payload: next });
      return;
    }
    const currentStepState = form.values();
    if (next > prev) {
      dispatch({ type: 'goNextStep', payload: { currentStep: prev, nextStep: next, currentStepState } });
      debugToast(`Saved state for step ${prev + 1}`, 'success');
    } else if (next < prev) {
      dispatch({ type: 'goPrevStep', payload: { currentStep: prev, lastStep: next, currentStepState } });
      debugToast(`Saved state for step ${prev + 1}`, 'success');
    } else {
      const values = state.stepsStates.map((saved, index) => (index === state.activeStep ? currentStepState : saved));
      debugToast('Submitting form...', 'primary');
      try {
        await onSubmit(values);
        debugToast('Form submitted successfully', 'success');
      } catch (error) {
        console.error('[CardStepper] Error submitting form:', error);
        debugToast(`Error submitting form: ${String(error)}`, 'failure');
      }
    }
  };

  const Panel = activeStep?.activeStepPanelContent;
  const stepsWithoutPanels: StepDefinition[] = steps.map(({ title, subTitle, activeStepContent }) => ({
    title,
    subTitle,
    activeStepContent,
  }));
  return (
    <Card
      cardTitle={cardTitle}
      raisedSection={
        <div ref={stepper} className="flex flex-col gap-2 p-4">
          <span className="mt-10 self-center font-bold sm:mt-0 sm:self-end">
            Step {state.activeStep + 1} of {steps.length}
          </span>
          <Stepper
            steps={stepsWithoutPanels}
            submitButtonText={submitButtonText}
            canGoNext={canGoNext}
            onActiveStepChange={onActiveStepChange}
          />
        </div>
      }
    >
      {/* A fresh panel for every step, started from what the step held when it was left. */}
      {/* Enter in a step's field does what the step's next button does (checked, busy and all). */}
      <div ref={panelTop} aria-hidden className="h-0" />
      <div
        ref={panelBox}
        className="contents"
        onKeyDown={(event) => {
          if (!isEnterInSingleLineField(event)) return;
          event.preventDefault();
          stepper.current?.querySelector<HTMLButtonElement>('[data-stepper-next]')?.click();
        }}
      >
        {Panel && <Panel key={state.activeStep} ctx={ctx as TCtx} ref={panel} savedState={state.stepsStates[state.activeStep]} />}
      </div>
    </Card>
  );
}
