import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Form } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { Select } from '../../design/inputs/Select';
import { TextInput } from '../../design/inputs/TextInput';
import { useZonesEditorContext } from './ZonesEditorContext';
import {
  buildZoneVariable,
  fieldsAskedByKind,
  selectZoneVariableTypeFormSchema,
  variableTypeSelectOptions,
  type SelectZoneVariableTypeFormValues,
  type ZoneVariableField,
} from './zoneVariableForm';
import type { OpenEquationActionDialogOptions } from './zonesEditorState';

const FIELDS: { field: ZoneVariableField; label: string; description: string; inputMode: 'numeric' | 'decimal' }[] = [
  { field: 'front_index', label: 'Front Electrode #', description: 'Enter an integer between 1 and 7. F1 = 1, F7 = 7, etc.', inputMode: 'numeric' },
  { field: 'back_index', label: 'Back Electrode #', description: 'Enter an integer between 1 and 7. B1 = 1, B7 = 7, etc.', inputMode: 'numeric' },
  { field: 'sample_index', label: 'Sample #', description: 'Enter an integer between 1 and 5. Sample 1 = 1, Sample 5 = 5, etc.', inputMode: 'numeric' },
  { field: 'value', label: 'Fixed Scalar Value', description: 'Enter a decimal value for the scalar variable.', inputMode: 'decimal' },
];

const EMPTY: SelectZoneVariableTypeFormValues = { type: '', front_index: '', back_index: '', sample_index: '', value: '' };

export interface SelectZoneVariableTypeFormProps {
  dialog_action: Omit<OpenEquationActionDialogOptions, 'type'>;
}

export function SelectZoneVariableTypeForm({ dialog_action }: SelectZoneVariableTypeFormProps) {
  const { createToast } = useToast();
  const editor = useZonesEditorContext();
  const submit = (values: SelectZoneVariableTypeFormValues) => {
    const built = buildZoneVariable(values);
    if (!built.ok) {
      createToast({ message: built.message, variant: 'failure' });
      return;
    }
    if (!editor) {
      createToast({ message: 'Zones Editor context is not ready... Please try again.', variant: 'failure' });
      return;
    }
    const { dialog_action: operation, zone_index, variable_id } = dialog_action;
    editor.dispatch({ type: `${operation}_variable`, zone_index, variable_id, new_variable: built.variable });
  };
  return (
    <Form<SelectZoneVariableTypeFormValues>
      id="select-zone-variable-type"
      schema={selectZoneVariableTypeFormSchema}
      defaultValues={EMPTY}
      onSubmit={submit}
      className="flex flex-col gap-4"
      render={({ form }) => {
        const kind = form.watch('type');
        const asked: ZoneVariableField[] = kind && Object.hasOwn(fieldsAskedByKind, kind) ? fieldsAskedByKind[kind as keyof typeof fieldsAskedByKind] : [];
        return (
          <>
            <FormControl label="Zone Variable Type" id="type" control={form.control} required={false}
              input={({ field, id }) => (
                <Select id={id} options={variableTypeSelectOptions}
                  onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : '')} />
              )} />
            {FIELDS.filter(({ field }) => asked.includes(field)).map(({ field: name, label, description, inputMode }) => (
              <FormControl key={name} label={label} id={name} control={form.control} description={description} required={false}
                input={({ field, id }) => (
                  <TextInput id={id} inputMode={inputMode} defaultValue={typeof field.value === 'string' ? field.value : ''}
                    onChangeText={field.onChange} onBlur={field.onBlur} containerClassName="h-[40px]" />
                )} />
            ))}
            <Button submit variant="solid" colorScheme="create" icon="add-circle" label="Insert new variable" />
          </>
        );
      }}
    />
  );
}
