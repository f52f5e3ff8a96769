import type { ReactElement } from 'react';
import {
  Controller, useFormState, type Control, type ControllerRenderProps, type FieldError, type FieldValues, type Path,
} from 'react-hook-form';
import { cn } from '../../utils/cn';
import { Alert } from '../feedback/Alert';
import { Label } from './label';

export interface FormControlProps<TValues extends FieldValues> {
  label: string;
  id: Path<TValues>;
  control: Control<TValues>;
  input: (props: { field: ControllerRenderProps<TValues, Path<TValues>>; id: string }) => ReactElement;
  containerClassName?: string;
  description?: string;
  disabled?: boolean;
  required?: boolean;
  /**
   * The input element's id, when it cannot be the field's name: a form drawn
   * more than once on a page gives each copy its own, so ids stay unique and
   * the label names its own input. Defaults to `id`.
   */
  fieldId?: string;
}

const isFieldError = (value: unknown): value is FieldError =>
  typeof value === 'object' && value !== null && ('type' in value || 'message' in value);

function describe(error: FieldError, key: string): string[] {
  if (error.type === 'required') return ['This field is required'];
  if (error.types) {
    return Object.values(error.types).flatMap((message) => (typeof message === 'string' && message !== '' ? [message] : []));
  }
  return [typeof error.message === 'string' && error.message !== '' ? error.message : key];
}

/** The text of a field's errors, or '' without any. */
export function formControlErrorText(error: unknown, id: string): string {
  if (error === undefined || error === null) return '';
  if (isFieldError(error)) return describe(error, id).join(', ');
  if (typeof error !== 'object') return '';
  // Errors of a list or record field sit under each element's key.
  return Object.entries(error)
    .flatMap(([key, nested]) => (isFieldError(nested) ? describe(nested, key) : formControlErrorText(nested, key) || []))
    .join(', ');
}

export function FormControl<TValues extends FieldValues>({
  label, id, control, input, containerClassName, description, disabled = false, required = true, fieldId = id,
}: FormControlProps<TValues>) {
  const { errors } = useFormState({ control, name: id });
  const errorText = formControlErrorText((errors as Record<string, unknown>)[id], id);
  return (
    <div className={cn('flex w-full max-w-[576px] flex-col gap-2', containerClassName)}>
      <Label label={label} id={fieldId} className="text-[#374151]" />
      <div className="mt-1 w-full">
        <Controller control={control} name={id} disabled={disabled} rules={{ required }} render={({ field }) => input({ field, id: fieldId })} />
      </div>
      {errorText !== '' && <Alert variant="error" title="Input Error" message={errorText} containerClassName="w-full" />}
      {description !== undefined && <span className="text-[14px] text-[#6B7280]">{description}</span>}
    </div>
  );
}
