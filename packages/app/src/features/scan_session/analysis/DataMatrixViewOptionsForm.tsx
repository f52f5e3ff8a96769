import {
  getDefaultMatrixColorScheme,
  getDefaultMatrixOrientation,
  getDefaultMeasurementUnits,
  getDefaultValueAcquisitionMethod,
  matrixColorSchemeOptions,
  matrixDisplayValueAcquisitionMethods,
  matrixOrientationDisplayOptions,
  measurement_units,
  type DataMatrixViewOptions,
} from '@quorvane/common';
import type { Path } from 'react-hook-form';
import { FormControl } from '../../../design/forms/FormControl';
import { Select } from '../../../design/inputs/Select';
import type { QuorvaneScanSessionComponentSettingsEditorFormProps } from './componentProps';

interface Choice {
  field: Path<DataMatrixViewOptions>;
  label: string;
  placeholder: string;
  title: string;
  options: readonly { label: string; value: string }[];
  fallback: () => string;
}

const CHOICES: Choice[] = [
  {
    field: 'data_matrix_units',
    label: 'Measurement Units',
    placeholder: 'Select data matrix units...',
    title: 'Select measurement units:',
    options: measurement_units,
    fallback: getDefaultMeasurementUnits,
  },
  {
    field: 'data_matrix_color_scheme',
    label: 'Color Scheme',
    placeholder: 'Select data matrix color scheme...',
    title: 'Select a color scheme:',
    options: matrixColorSchemeOptions,
    fallback: () => getDefaultMatrixColorScheme(),
  },
  {
    field: 'data_matrix_value_acquisition_method',
    label: 'Value Acquisition Method',
    placeholder: 'Select data matrix value/stat to display...',
    title: 'Select how each cell value is extracted from data...',
    options: matrixDisplayValueAcquisitionMethods,
    fallback: getDefaultValueAcquisitionMethod,
  },
  {
    field: 'data_matrix_orientation',
    label: 'Orientation',
    placeholder: 'Select data matrix orientation...',
    title: 'Select matrix orientation:',
    options: matrixOrientationDisplayOptions,
    fallback: getDefaultMatrixOrientation,
  },
];

/** Four single choices, each starting at the tile's stored option or the view's default. */
export function DataMatrixViewOptionsForm({ form }: QuorvaneScanSessionComponentSettingsEditorFormProps<DataMatrixViewOptions>) {
  return (
    <div className="flex w-full flex-col gap-4">
      {CHOICES.map((choice) => (
        <FormControl
          key={choice.field}
          label={choice.label}
          id={choice.field}
          control={form.control}
          required={false}
          input={({ field, id }) => (
            <Select
              id={`control-${id}-select`}
              aria-labelledby={`${id}-label control-${id}-select`}
              options={[...choice.options]}
              defaultValue={typeof field.value === 'string' ? field.value : choice.fallback()}
              placeholder={choice.placeholder}
              dropdownMenuTitle={choice.title}
              containerClassName="w-full"
              onSelect={(selection) => field.onChange(typeof selection === 'string' ? selection : undefined)}
            />
          )}
        />
      ))}
    </div>
  );
}
