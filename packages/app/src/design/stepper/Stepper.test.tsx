import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { Ref } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { Form, type FormRef } from '../forms/Form';
import { FormControl } from '../forms/FormControl';
import { TextInput } from '../inputs/TextInput';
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

describe('CardStepper scrolling', () => {
  afterEach(() => {
    delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    vi.restoreAllMocks();
  });

  const schema = z.object({ first: z.string().optional(), height: z.string() });
  function StepOne({ ref }: { ref?: Ref<FormRef<z.infer<typeof schema>>> }) {
    return (
      <Form<z.infer<typeof schema>> id="step-one" ref={ref} schema={schema} onSubmit={() => {}} render={({ form }) => (
        <>
          <FormControl label="First" id="first" control={form.control} required={false}
            input={({ field, id }) => <TextInput id={id} onChangeText={field.onChange} />} />
          <FormControl label="Height" id="height" control={form.control}
            input={({ field, id }) => <TextInput id={id} onChangeText={field.onChange} />} />
        </>
      )} />
    );
  }
  const StepTwo = () => <h2>Electrode Application</h2>;
  const twoSteps = [
    { title: 'One', subTitle: 'one', activeStepContent: 'one', activeStepPanelContent: StepOne },
    { title: 'Two', subTitle: 'two', activeStepContent: 'two', activeStepPanelContent: StepTwo },
  ];

  it('brings the first refused field into the middle of the window and onto the keyboard, and opens the next step at its top', async () => {
    const scrolled: { element: Element; options: unknown }[] = [];
    Element.prototype.scrollIntoView = function scrollIntoView(this: Element, options?: unknown) {
      scrolled.push({ element: this, options });
    };
    render(
      <ToastsProvider>
        <CardStepper steps={twoSteps} onSubmit={() => undefined} />
      </ToastsProvider>,
    );
    fireEvent.click(button('Next'));
    await waitFor(() => expect(scrolled).toHaveLength(1));
    expect(scrolled[0]!.options).toEqual({ block: 'center' });
    expect(scrolled[0]!.element.textContent).toContain('Required');
    expect(scrolled[0]!.element.textContent).toContain('Height');
    expect(document.activeElement).toBe(screen.getByLabelText('Height'));

    // The window scrolled down while in the first step: the second opens at its own top.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(new DOMRect(0, -400, 500, 0));
    fireEvent.change(screen.getByLabelText('Height'), { target: { value: '180' } });
    fireEvent.click(button('Next'));
    await screen.findByText('Electrode Application');
    expect(scrolled.at(-1)!.options).toEqual({ block: 'start' });
  });
});
