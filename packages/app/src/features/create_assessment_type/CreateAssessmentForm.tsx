import { createAssessmentFormSchema, type CreateAssessmentFormType, type OwnershipDefinition } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import { useState } from 'react';
import { FormProvider, useFormState, useWatch } from 'react-hook-form';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Alert } from '../../design/feedback/Alert';
import { Form } from '../../design/forms/Form';
import { FormControl, formControlErrorText } from '../../design/forms/FormControl';
import { Label } from '../../design/forms/label';
import { TextInput } from '../../design/inputs/TextInput';
import { useAuth } from '../auth/useAuth';
import { submitCreateAssessmentForm } from './submitCreateAssessmentForm';
import { TagFieldArray } from './TagFieldArray';

export const CREATE_ASSESSMENT_FORM_ID = 'create-assessment-form';

export interface CreateAssessmentFormProps {
  ownership: OwnershipDefinition;
  hide_title?: boolean;
  /** Called once the server has created the assessment. */
  onSuccessfulSubmit?: () => void;
}

const asText = (value: unknown) => (typeof value === 'string' ? value : undefined);

/**
 * Which tags share a name, in words the user can act on: the record's own
 * check only says that the list is invalid.
 */
function repeatedTagNames(tags: readonly { name?: unknown }[] | undefined): string[] {
  const positions = new Map<string, number[]>();
  (tags ?? []).forEach((tag, index) => {
    if (typeof tag.name !== 'string' || tag.name === '') return;
    positions.set(tag.name, [...(positions.get(tag.name) ?? []), index + 1]);
  });
  return [...positions]
    .filter(([, numbers]) => numbers.length > 1)
    .map(([name, numbers]) => {
      const which = `${numbers.slice(0, -1).map((n) => `#${n}`).join(', ')} and #${numbers.at(-1)!}`;
      return `Tags ${which} are ${numbers.length === 2 ? 'both' : 'all'} named "${name}"; each tag needs a name of its own`;
    });
}

const TAG_FIELD_LABELS: Record<string, string> = { name: 'Name', description: 'Description', color: 'Color' };

/**
 * The failures of the tag list, each naming its tag ("Tag #2 (Fed) Color:
 * ...") as the tag's own fields are labelled, once per tag and field; the
 * list's own failures (too many tags, repeated names) after them.
 */
export function tagListErrorText(error: unknown, tags: readonly { name?: unknown }[] | undefined): string {
  if (error === undefined || error === null || typeof error !== 'object') return '';
  const own: Record<string, unknown> = {};
  const named: string[] = [];
  for (const [key, nested] of Object.entries(error)) {
    if (!/^\d+$/.test(key)) {
      own[key] = nested;
      continue;
    }
    if (nested === undefined || nested === null || typeof nested !== 'object') continue;
    const index = Number(key);
    const name = tags?.[index]?.name;
    const tag = `Tag #${index + 1}${typeof name === 'string' && name !== '' ? ` (${name})` : ''}`;
    for (const [field, fieldError] of Object.entries(nested)) {
      const text = [...new Set(formControlErrorText(fieldError, field).split(', '))].join(', ');
      if (text !== '') named.push(`${tag} ${TAG_FIELD_LABELS[field] ?? field}: ${text}`);
    }
  }
  const listed = formControlErrorText(own.type !== undefined || own.message !== undefined ? own : own.root, 'tags');
  return [...new Set(named), ...(listed === '' ? [] : [listed])].join('; ');
}

/** The "Assessment Tags" field: the tag list editor with the list's own errors beneath. */
function TagsControl({ submitting }: { submitting: boolean }) {
  const { errors } = useFormState<CreateAssessmentFormType>({ name: 'tags' });
  const tags = useWatch<CreateAssessmentFormType, 'tags'>({ name: 'tags' });
  const repeated = repeatedTagNames(tags);
  const listed = tagListErrorText(errors.tags, tags);
  // The uniqueness check fails without a message of its own ("Invalid input").
  const errorText = repeated.length > 0 && listed.includes('Invalid input') ? listed.replace('Invalid input', repeated.join(', ')) : listed;
  return (
    <div className="flex w-full max-w-[576px] flex-col gap-2">
      <Label label="Assessment Tags" id="tags" className="text-[#374151]" />
      <div className="mt-1 w-full" id="tags" role="group" aria-labelledby="tags-label">
        <TagFieldArray id="tags" submitting={submitting} />
      </div>
      {errorText !== '' && <Alert variant="error" title="Input Error" message={errorText} containerClassName="w-full" />}
      <span className="text-[14px] text-[#6B7280]">Describe the different stages of an assessment.</span>
    </div>
  );
}

export function CreateAssessmentForm({ ownership, hide_title = false, onSuccessfulSubmit }: CreateAssessmentFormProps) {
  const trpc = useTRPC();
  const auth = useAuth();
  const { createToast } = useToast();
  const [submitting, setSubmitting] = useState(false);

  const onSubmit = async (data: CreateAssessmentFormType) => {
    setSubmitting(true);
    let created = false;
    try {
      created = await submitCreateAssessmentForm({ data, createToast, trpc, auth });
    } finally {
      setSubmitting(false);
    }
    if (!created) return;
    try {
      onSuccessfulSubmit?.();
    } catch (error) {
      console.error('Error after creating assessment: ', error);
    }
  };

  return (
    <Form<CreateAssessmentFormType>
      id={CREATE_ASSESSMENT_FORM_ID}
      schema={createAssessmentFormSchema}
      defaultValues={{ title: '', objective: '', description: '', tags: [], ownership }}
      onSubmit={onSubmit}
      className="flex w-full flex-col gap-4"
      render={({ form }) => (
        <FormProvider {...form}>
          {!hide_title && <h2 className="text-[18px] font-bold">Create a new assessment</h2>}
          <FormControl label="Assessment Title" id="title" control={form.control} disabled={submitting}
            input={({ field, id }) => (
              <TextInput id={id} placeholder="Gluten Sensitivity Assessment" disabled={submitting}
                defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />
            )} />
          <FormControl label="Assessment Objective" id="objective" control={form.control} disabled={submitting}
            description="Give a short description of the assessment's objective."
            input={({ field, id }) => (
              <TextInput id={id} placeholder="Assess sensitivity to gluten" disabled={submitting}
                defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />
            )} />
          <FormControl label="Assessment Description" id="description" control={form.control} disabled={submitting}
            description="Describe the assessment in detail, including what procedures should be adhered to."
            input={({ field, id }) => (
              <TextInput id={id} multiline placeholder="Assess basal state, then feed gluten, and then finally assess again"
                disabled={submitting} defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />
            )} />
          <TagsControl submitting={submitting} />
          <div className="flex flex-row">
            <Button label="Create Assessment" icon="add" variant="solid" colorScheme="primary" submit
              disabled={submitting} loading={submitting} />
          </div>
        </FormProvider>
      )}
    />
  );
}
