import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { Stepper } from './Stepper';
import { CardStepper } from './CardStepper';
import { ToastsProvider } from '../../contexts/toasts';

const steps = ['One', 'Two', 'Three'].map((title) => ({ title, subTitle: `${title} step`, activeStepContent: <p>{title} form</p> }));
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('Stepper', () => {
  it('takes no Back while Next is still checking the step', async () => {
    const checks: ((ok: boolean) => void)[] = [];
    const canGoNext = () => new Promise<boolean>((resolve) => checks.push(resolve));
    const onActiveStepChange = vi.fn();
    render(<Stepper steps={steps} canGoNext={canGoNext} onActiveStepChange={onActiveStepChange} />);
    fireEvent.click(button('Next'));
    await act(async () => checks[0](true));
    expect(screen.getByText('Two form')).toBeTruthy();

    fireEvent.click(button('Next'));
    expect(button('Back').disabled).toBe(true);
    fireEvent.click(button('Back'));
    await act(async () => checks[1](true));
    expect(onActiveStepChange.mock.calls).toEqual([[1, 0], [2, 1]]);
    expect(screen.getByText('Three form')).toBeTruthy();
    expect(button('Submit').disabled).toBe(false);
  });
});

describe('CardStepper', () => {
  it("shows the active step's own text beside its form panel", () => {
    const Panel = () => <p>panel</p>;
    const cardSteps = ['One', 'Two'].map((title) => ({
      title,
      subTitle: `${title} step`,
      activeStepContent: `${title} text`,
      activeStepPanelContent: Panel,
    }));
    render(
      <ToastsProvider>
        <CardStepper steps={cardSteps} onSubmit={() => undefined} />
      </ToastsProvider>,
    );
    expect(screen.getByText('One text')).toBeTruthy();
    expect(screen.queryByText('Two text')).toBeNull();
    expect(screen.getByText('panel')).toBeTruthy();
  });
});
