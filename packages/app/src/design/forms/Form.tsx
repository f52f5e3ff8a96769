import { zodResolver } from '@hookform/resolvers/zod';
import { captureException } from '@sentry/react';
import { Fragment, useImperativeHandle, useRef, type ReactNode, type Ref } from 'react';
import { useForm, type DefaultValues, type FieldValues, type Mode, type UseFormReturn } from 'react-hook-form';
import type { ZodType } from 'zod';
import { useToast } from '../../contexts/toasts';
import { FormElement } from './form-element';
import { SubmitContext, type ISubmitContext } from './submit-context';

export interface FormRef<TValues extends FieldValues = FieldValues> {
  /**
   * Shows every field's errors, then tells whether `values` pass the schema;
   * `quiet` leaves the "Form has errors" toast to a caller that says it its own way.
   */
  validate: (values: TValues, options?: { quiet?: boolean }) => Promise<boolean>;
  values: () => TValues;
}

export interface FormProps<TValues extends FieldValues> {
  id: string;
  schema: ZodType<TValues, any, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
  defaultValues?: DefaultValues<TValues>;
  /** A returned promise is awaited: the submit button stays busy until it settles. */
  onSubmit: (values: TValues) => unknown;
  render: (props: { form: UseFormReturn<TValues> }) => ReactNode;
  className?: string;
  reValidateMode?: Exclude<Mode, 'all' | 'onTouched'>;
  ref?: Ref<FormRef<TValues>>;
}

export function Form<TValues extends FieldValues>({
  id, schema, defaultValues, onSubmit, render, className, reValidateMode = 'onBlur', ref,
}: FormProps<TValues>) {
  const { createToast } = useToast();
  const form = useForm<TValues>({ mode: 'all', reValidateMode, resolver: zodResolver(schema), defaultValues });
  const submitting = useRef(false);

  const submit = async () => {
    if (submitting.current) return;
    submitting.current = true;
    try {
      await form.handleSubmit(
        async (values) => {
          await onSubmit(values);
        },
        () => createToast({ message: 'Form has errors', variant: 'failure' }),
      )();
    } catch (error) {
      captureException(error);
      console.error('Error submitting form: ', error);
      createToast({ message: error instanceof Error ? error.message : 'Unknown error', variant: 'failure' });
    } finally {
      submitting.current = false;
    }
  };

  useImperativeHandle(ref, () => ({
    validate: async (values, options) => {
      await form.trigger();
      const result = await schema.safeParseAsync(values);
      if (result.success) return true;
      if (!options?.quiet) createToast({ message: 'Form has errors', variant: 'failure' });
      return false;
    },
    values: () => form.getValues(),
  }));

  const submitContext: ISubmitContext = { onSubmit: submit, inFormContext: true };

  return (
    <SubmitContext.Provider value={submitContext}>
      {/* The fields one below the other, evenly spaced, unless the caller lays the form out. */}
      <FormElement id={id} className={className ?? 'flex flex-col gap-4'}>
        <Fragment key={id}>{render({ form })}</Fragment>
      </FormElement>
    </SubmitContext.Provider>
  );
}
