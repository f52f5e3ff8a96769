export type StepState = Record<string, unknown>;

export interface CardStepperState {
  stepsStates: StepState[];
  activeStep: number;
}

export type CardStepperAction =
  | { type: 'updateStepState'; payload: { step: number; state: StepState } }
  | { type: 'setActiveStep'; payload: number }
  | { type: 'goNextStep'; payload: { currentStep: number; nextStep: number; currentStepState: StepState } }
  | { type: 'goPrevStep'; payload: { currentStep: number; lastStep: number; currentStepState: StepState } };

export function initialCardStepperState(stepCount: number, defaultStep = 0): CardStepperState {
  return { stepsStates: Array.from({ length: stepCount }, () => ({})), activeStep: stepCount === 0 ? 0 : defaultStep };
}

const replaced = (states: StepState[], index: number, state: StepState) =>
  states.map((old, i) => (i === index ? state : old));

export function cardStepperReducer(state: CardStepperState, action: CardStepperAction): CardStepperState {
  const count = state.stepsStates.length;
  if (count === 0) return { stepsStates: [], activeStep: 0 };
  switch (action.type) {
    case 'updateStepState':
      return { stepsStates: replaced(state.stepsStates, action.payload.step, action.payload.state), activeStep: action.payload.step };
    case 'setActiveStep':
      return { ...state, activeStep: action.payload };
    case 'goNextStep': {
      const { currentStep, nextStep, currentStepState } = action.payload;
      if (currentStep !== state.activeStep) {
        throw new Error(`Invalid current step: ${currentStep}, does not match active step: ${state.activeStep}`);
      }
      if (nextStep < 0 || nextStep >= count) throw new Error(`Invalid next step: ${nextStep}`);
      if (nextStep !== currentStep + 1) {
        throw new Error(`Invalid next step: ${nextStep}, does not follow current step: ${currentStep}`);
      }
      return { stepsStates: replaced(state.stepsStates, currentStep, currentStepState), activeStep: nextStep };
    }
    case 'goPrevStep': {
      const { currentStep, lastStep, currentStepState } = action.payload;
      if (currentStep !== state.activeStep) {
        throw new Error(`Invalid current step: ${currentStep}, does not match active step: ${state.activeStep}`);
      }
      if (lastStep < 0 || lastStep >= count) throw new Error(`Invalid last step: ${lastStep}`);
      if (currentStep !== lastStep + 1) {
        throw new Error(`Invalid current step: ${currentStep}, does not follow last step: ${lastStep}`);
      }
      return { stepsStates: replaced(state.stepsStates, currentStep, currentStepState), activeStep: lastStep };
    }
    default:
      throw new Error(`Invalid card stepper reducer action: ${JSON.stringify(action)}`);
  }
}
