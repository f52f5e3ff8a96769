import { describe, expect, it } from 'vitest';
import { cardStepperReducer, initialCardStepperState, type CardStepperAction } from './card-stepper-reducer';

const three = () => initialCardStepperState(3);

describe('card stepper reducer', () => {
  it('saves the step left behind, forward and back', () => {
    let state = cardStepperReducer(three(), {
      type: 'goNextStep',
      payload: { currentStep: 0, nextStep: 1, currentStepState: { name: 'A' } },
    });
    expect(state).toEqual({ stepsStates: [{ name: 'A' }, {}, {}], activeStep: 1 });
    state = cardStepperReducer(state, { type: 'goPrevStep', payload: { currentStep: 1, lastStep: 0, currentStepState: { age: 3 } } });
    expect(state).toEqual({ stepsStates: [{ name: 'A' }, { age: 3 }, {}], activeStep: 0 });
    state = cardStepperReducer(state, { type: 'setActiveStep', payload: 2 });
    expect(state).toEqual({ stepsStates: [{ name: 'A' }, { age: 3 }, {}], activeStep: 2 });
  });

  it.each<[string, CardStepperAction, string]>([
    ['next from a step that is not active', { type: 'goNextStep', payload: { currentStep: 1, nextStep: 2, currentStepState: {} } }, 'Invalid current step: 1, does not match active step: 0'],
    ['next beyond the steps', { type: 'goNextStep', payload: { currentStep: 0, nextStep: 3, currentStepState: {} } }, 'Invalid next step: 3'],
    ['next that skips a step', { type: 'goNextStep', payload: { currentStep: 0, nextStep: 2, currentStepState: {} } }, 'Invalid next step: 2, does not follow current step: 0'],
    ['back from a step that is not active', { type: 'goPrevStep', payload: { currentStep: 1, lastStep: 0, currentStepState: {} } }, 'Invalid current step: 1, does not match active step: 0'],
    ['back before the first step', { type: 'goPrevStep', payload: { currentStep: 0, lastStep: -1, currentStepState: {} } }, 'Invalid last step: -1'],
    ['back that is no step back', { type: 'goPrevStep', payload: { currentStep: 0, lastStep: 2, currentStepState: {} } }, 'Invalid current step: 0, does not follow last step: 2'],
    ['an unknown action', { type: 'jump', payload: 1 } as unknown as CardStepperAction, 'Invalid card stepper reducer action: '],
  ])('refuses %s', (_name, action, message) => {
    expect(() => cardStepperReducer(three(), action)).toThrow(message);
  });

  it('stays empty without steps', () => {
    const empty = initialCardStepperState(0);
    expect(cardStepperReducer(empty, { type: 'setActiveStep', payload: 4 })).toEqual({ stepsStates: [], activeStep: 0 });
  });
});
