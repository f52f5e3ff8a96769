import { Controller, type FieldValues } from 'react-hook-form';
import { Label } from '../../../design/forms/label';
import { Select } from '../../../design/inputs/Select';
import { useClinicZones } from '../../../hooks/useClinicZones';
import type { QuorvaneScanSessionComponentSettingsEditorFormProps } from './catalogTypes';

export interface SelectZonesGroupFormControlProps extends QuorvaneScanSessionComponentSettingsEditorFormProps<FieldValues> {
  /** The form field the chosen group's id goes into. */
  control_id: string;
}

/** The clinic's zones groups (with the built-in and global ones) to choose one from. */
export function SelectZonesGroupFormControl({ clinic_id, form, control_id }: SelectZonesGroupFormControlProps) {
  const { data } = useClinicZones(clinic_id);
  const groups = Array.isArray(data) ? data : [];
  const options = groups.map((group) => ({ label: group.zones_group_name, value: group.zones_group_id }));
  const selectId = `control-${control_id}-select`;
  return (
    <div className="flex w-full flex-col gap-2">
      <Label label="Zone Equations Group" id={selectId} className="text-[#374151]" />
      <Controller
        control={form.control}
        name={control_id}
        render={({ field }) => (
          <Select
            // Drawn again once the groups arrive, so the current choice shows its name.
            key={options.length}
            id={selectId}
            aria-labelledby={`${selectId}-label`}
            options={options}
            defaultValue={typeof field.value === 'string' ? field.value : undefined}
            placeholder="Select zones group to view..."
            dropdownMenuTitle="Select a zones group"
            containerClassName="w-full"
            onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : undefined)}
          />
        )}
      />
    </div>
  );
}
