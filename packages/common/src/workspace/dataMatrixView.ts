import { z } from 'zod';
import { choiceSchema } from '../records/primitives';

export const matrixOrientationDisplayOptions = [
  { label: 'Front on top', value: 'front_on_top' },
  { label: 'Back on top', value: 'back_on_top' },
] as const;

export type MatrixOrientation = (typeof matrixOrientationDisplayOptions)[number]['value'];

export const availableMatrixColorSchemeIDs = ['plain', 'std_dev_outliers', 'range_percentage'] as const;

export type MatrixColorSchemeID = (typeof availableMatrixColorSchemeIDs)[number];

export interface MatrixColorSchemeOption {
  label: string;
  value: MatrixColorSchemeID;
}

export const matrixColorSchemeOptions: readonly MatrixColorSchemeOption[] = [
  { label: 'Std. Dev. Outliers', value: 'std_dev_outliers' },
  { label: 'Plain (unstyled)', value: 'plain' },
  { label: 'Range Percentage', value: 'range_percentage' },
];

export const matrixDisplayValueAcquisitionMethods = [
  { label: 'All', value: 'all' },
  { label: 'Mean', value: 'mean' },
  { label: 'Sample 1', value: '0' },
  { label: 'Sample 2', value: '1' },
  { label: 'Sample 3', value: '2' },
  { label: 'Sample 4', value: '3' },
  { label: 'Sample 5', value: '4' },
] as const;

export type LoadMatrixPairValuesMethodType =
  (typeof matrixDisplayValueAcquisitionMethods)[number]['value'];

export const measurement_units = [
  { label: 'Millivolts (mV)', value: 'mV' },
  { label: 'Siemens (S)', value: 'S' },
] as const;

export type MeasurementUnit = (typeof measurement_units)[number]['value'];

export function getDefaultMatrixOrientation(): MatrixOrientation {
  return matrixOrientationDisplayOptions[0].value;
}

export function getDefaultMatrixColorScheme(
  options: readonly MatrixColorSchemeOption[] = matrixColorSchemeOptions,
): MatrixColorSchemeID {
  if (options.length === 0) throw new Error('No matrix color scheme options found!');
  return options.some((option) => option.value === 'range_percentage')
    ? 'range_percentage'
    : options[0].value;
}

export function getDefaultValueAcquisitionMethod(): LoadMatrixPairValuesMethodType {
  return '0';
}

export function getDefaultMeasurementUnits(): MeasurementUnit {
  return 'mV';
}

const valuesOf = <T extends readonly { value: string }[]>(options: T) =>
  options.map((option) => option.value) as unknown as [T[number]['value'], ...T[number]['value'][]];

export const dataMatrixViewOptionsSchema = z
  .object({
    data_matrix_orientation: choiceSchema(valuesOf(matrixOrientationDisplayOptions)).optional(),
    data_matrix_color_scheme: choiceSchema(availableMatrixColorSchemeIDs).optional(),
    data_matrix_value_acquisition_method: choiceSchema(
      valuesOf(matrixDisplayValueAcquisitionMethods),
    ).optional(),
    data_matrix_units: choiceSchema(valuesOf(measurement_units)).optional(),
  })
  .strict();

export type DataMatrixViewOptions = z.infer<typeof dataMatrixViewOptionsSchema>;
