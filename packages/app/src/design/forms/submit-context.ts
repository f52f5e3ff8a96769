import { createContext, useContext } from 'react';

export interface ISubmitContext {
  /** Resolves when the submission, including the form's own handler, has ended. */
  onSubmit: () => Promise<void>;
  inFormContext: boolean;
}

export const SubmitContext = createContext<ISubmitContext | null>(null);

const outsideForm: ISubmitContext = {
  inFormContext: false,
  onSubmit: () => {
    throw new Error('useFormSubmitContext must be used within a Form component.');
  },
};

export function useFormSubmitContext(): ISubmitContext {
  return useContext(SubmitContext) ?? outsideForm;
}
