import type { CreateAssessmentFormType, ScanTag } from '@quorvane/common';
import { useFieldArray, useFormContext } from 'react-hook-form';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { FormControl } from '../../design/forms/FormControl';
import { ColorPickerInput, DEFAULT_PICKER_COLOR } from '../../design/inputs/ColorPickerInput';
import { TextInput } from '../../design/inputs/TextInput';

const asText = (value: unknown) => (typeof value === 'string' ? value : undefined);

// A new tag holds the colour its swatch shows, so what the user sees is what
// is saved: a colour left as it is passes rather than failing unseen.
const newTag = (): ScanTag => ({ name: '', description: '', color: DEFAULT_PICKER_COLOR });

export interface CreateAssessmentTagFormElementProps {
  tag_index: number;
  tag_uuid: string;
  delete_this_tag: () => void;
  submitting: boolean;
  existing_tag_data?: Partial<ScanTag>;
}

export function CreateAssessmentTagFormElement({
  tag_index, tag_uuid, delete_this_tag, submitting, existing_tag_data,
}: CreateAssessmentTagFormElementProps) {
  const { control } = useFormContext<CreateAssessmentFormType>();
  const { createToast } = useToast();
  const n = tag_index + 1;
  const color = existing_tag_data?.color;
  return (
    <div className="flex w-full flex-col gap-4 rounded-[6px] border border-[#D1D5DB] p-4" data-tag-uuid={tag_uuid}>
      <FormControl label={`Tag #${n} Name`} id={`tags.${tag_index}.name`} control={control} disabled={submitting}
        input={({ field, id }) => (
          <TextInput id={id} placeholder="Basal State" disabled={submitting} defaultValue={asText(field.value)}
            onChangeText={field.onChange} onBlur={field.onBlur} />
        )} />
      <FormControl label={`Tag #${n} Description`} id={`tags.${tag_index}.description`} control={control} disabled={submitting}
        description="What does this tag represent when associated with an assessment's scan?"
        input={({ field, id }) => (
          <TextInput id={id} placeholder="Scan taken in a basal state before gluten treatment" disabled={submitting}
            defaultValue={asText(field.value)} onChangeText={field.onChange} onBlur={field.onBlur} />
        )} />
      <FormControl label={`Tag #${n} Color`} id={`tags.${tag_index}.color`} control={control} disabled={submitting}
        description="Enter a 6-character hex color code (starting with #) to use when displaying this tag."
        input={({ field, id }) => (
          <ColorPickerInput id={id} disabled={submitting} defaultColor={color !== undefined && color !== '' ? color : undefined}
            onSelectColor={field.onChange} onBlur={field.onBlur} />
        )} />
      <div className="flex flex-row">
        <Button label="Delete This Tag" icon="trash" variant="solid" colorScheme="destructive" disabled={submitting}
          onPress={() => {
            try {
              delete_this_tag();
            } catch (error) {
              console.error(error);
              createToast({ message: 'Error deleting tag', variant: 'failure' });
            }
          }} />
      </div>
    </div>
  );
}

export interface TagFieldArrayProps {
  /** The form field holding the tags. */
  id: 'tags';
  submitting: boolean;
}

/** The assessment's tags: one sub-form per tag, then "Add Tag" and "Clear Tags". */
export function TagFieldArray({ id, submitting }: TagFieldArrayProps) {
  const { control, getValues } = useFormContext<CreateAssessmentFormType>();
  const { fields, append, remove, replace } = useFieldArray({ control, name: id });
  const { createToast } = useToast();
  const guarded = (action: () => void, failure: string) => () => {
    try {
      action();
    } catch (error) {
      console.error(error);
      createToast({ message: failure, variant: 'failure' });
    }
  };
  return (
    <div className="flex w-full flex-col gap-4">
      {fields.map((field, index) => (
        <CreateAssessmentTagFormElement
          // The field array's own key keeps each tag's inputs with their tag when
          // a tag before it is deleted.
          key={field.id}
          tag_index={index}
          tag_uuid={field.id}
          submitting={submitting}
          existing_tag_data={getValues(`${id}.${index}`)}
          delete_this_tag={() => remove(index)}
        />
      ))}
      <div className="flex flex-row flex-wrap gap-2">
        <Button label="Add Tag" icon="pricetags" variant="solid" colorScheme="secondary" disabled={submitting}
          onPress={guarded(() => append(newTag(), { shouldFocus: false }), 'Error adding tag')} />
        <Button label="Clear Tags" icon="close" variant="solid" colorScheme="destructive" disabled={submitting || fields.length === 0}
          onPress={guarded(() => replace([]), 'Error clearing tags')} />
      </div>
    </div>
  );
}
