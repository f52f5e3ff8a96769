import type { FieldValues, Path } from 'react-hook-form';
import { FormControl } from '../../../design/forms/FormControl';
import { Select } from '../../../design/inputs/Select';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { unshownReason, unshownTitle } from '../../../utils/storedRecords';
import type { QuorvaneScanSessionComponentSettingsEditorFormProps } from './componentProps';

export interface SelectZonesGroupFormControlProps<TValues extends FieldValues>
  extends QuorvaneScanSessionComponentSettingsEditorFormProps<TValues> {
  control_id: Path<TValues>;
}

/** The clinic's zones groups (the two built-in ones first, then global and the clinic's own) as one choice. */
export function SelectZonesGroupFormControl<TValues extends FieldValues>({
  clinic_id,
  form,
  control_id,
}: SelectZonesGroupFormControlProps<TValues>) {
  const { data: groups, unreadable } = useClinicZones(clinic_id);
  const options = (groups ?? []).map((group) => ({ label: group.zones_group_name, value: group.zones_group_id }));
  return (
    <FormControl
      label="Zone Equations Group"
      id={control_id}
      control={form.control}
      // A group stored before today's rules is not offered; the choice says so.
      {...(unreadable > 0 && { description: `${unshownTitle(unreadable, 'zones group', 'zones groups')}. ${unshownReason(unreadable, 'zones group')}` })}
      input={({ field, id }) => (
        <Select
          // The options arrive after the first drawing; a new list starts the select at the field's value again.
          key={options.length}
          id={`control-${id}-select`}
          aria-labelledby={`${id}-label control-${id}-select`}
          options={options}
          defaultValue={typeof field.value === 'string' ? field.value : undefined}
          placeholder="Select zones group to view..."
          containerClassName="w-full"
          onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : undefined)}
        />
      )}
    />
  );
}
