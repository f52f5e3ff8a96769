import { useRef, useState, type ReactNode } from 'react';
import { cn } from '../../utils/cn';

export interface StepDefinition {
  title: string;
  subTitle: string;
  activeStepContent?: ReactNode | (() => ReactNode);
}

export interface StepperProps<TStep extends StepDefinition = StepDefinition> {
  steps: TStep[];
  onActiveStepChange: (next: number, previous: number) => unknown;
  submitButtonText?: string;
  canGoNext?: (step: TStep, index: number, steps: TStep[]) => Promise<boolean> | boolean;
}

function StepButton({
  label, busy, locked, onPress, next = false,
}: { label: string; busy: boolean; locked: boolean; onPress: () => void; next?: boolean }) {
  return (
    <button
      type="button"
      data-stepper-next={next || undefined}
      disabled={locked}
      aria-busy={busy || undefined}
      onClick={onPress}
      className="flex min-w-[64px] flex-row items-center justify-center rounded-[4px] bg-primary px-4 py-2 text-white shadow-[0_2px_4px_rgba(128,128,128,0.6)] disabled:cursor-progress"
    >
      {busy ? <span className="h-[14px] w-[14px] animate-spin rounded-full border-2 border-white border-t-transparent" /> : label}
    </button>
  );
}

export function Stepper<TStep extends StepDefinition>({ steps, onActiveStepChange, submitButtonText = 'Submit', canGoNext }: StepperProps<TStep>) {
  const [active, setActive] = useState(0);
  // One move at a time: a Back pressed while Next is still validating would
  // otherwise leave the step the pending move starts from.
  const [running, setRunning] = useState<'back' | 'next' | null>(null);
  const moving = useRef(false);
  const run = (which: 'back' | 'next', move: () => Promise<void>) => async () => {
    if (moving.current) return;
    moving.current = true;
    setRunning(which);
    try {
      await move();
    } finally {
      moving.current = false;
      setRunning(null);
    }
  };
  const next = async () => {
    if (canGoNext && !(await canGoNext(steps[active], active, steps))) return;
    if (active === steps.length - 1) {
      await onActiveStepChange(active, active);
      return;
    }
    await onActiveStepChange(active + 1, active);
    setActive(active + 1);
  };
  const back = async () => {
    await onActiveStepChange(active - 1, active);
    setActive(active - 1);
  };
  return (
    <ol className="flex flex-col">
      {steps.map((step, index) => {
        const isActive = index === active;
        const content = typeof step.activeStepContent === 'function' ? step.activeStepContent() : step.activeStepContent;
        return (
          <li key={index} className="flex flex-row gap-3" aria-current={isActive ? 'step' : undefined}>
            <div className="flex flex-col items-center">
              <span
                className={cn(
                  'flex h-[24px] w-[24px] shrink-0 items-center justify-center rounded-full text-[12px] text-white',
                  index <= active ? 'bg-primary' : 'bg-[#9F9F9F]',
                )}
              >
                {index + 1}
              </span>
              {index < steps.length - 1 && <span className="w-px flex-grow bg-[#9F9F9F]" />}
            </div>
            <div className="flex flex-col pb-4">
              <span className="text-[14px] font-semibold">{step.title}</span>
              <span className="text-[12px]">{step.subTitle}</span>
              {isActive && (
                <div className="flex flex-col gap-2 pt-2">
                  {content}
                  <div className="flex flex-row gap-4">
                    {index > 0 && (
                      <StepButton label="Back" busy={running === 'back'} locked={running !== null} onPress={() => void run('back', back)()} />
                    )}
                    <StepButton
                      label={index === steps.length - 1 ? submitButtonText : 'Next'}
                      busy={running === 'next'}
                      locked={running !== null}
                      onPress={() => void run('next', next)()}
                      next
                    />
                  </div>
                </div>
              )}
            </div>
          </li>
        );
      })}
    </ol>
  );
}
