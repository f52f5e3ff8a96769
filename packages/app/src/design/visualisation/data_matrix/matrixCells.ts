import type {
  CalculateMatrixCellColorFn,
  CalculateMatrixCellColorFnOutput,
  DataMatrix,
  LoadMatrixPairValuesMethodType,
  MatrixOrientation,
  MeasurementSample,
  MeasurementUnit,
  RGBColor,
} from '@quorvane/common';

/** Default width of every cell and label, in px. */
export const DATA_MATRIX_CELL_WIDTH = 80;

export interface RawDataMatrixDisplayOptions {
  load_values_method?: LoadMatrixPairValuesMethodType | (string & {});
  measurement_unit?: MeasurementUnit;
  cell_width?: number;
  ensure_square_cells?: boolean;
  hide_label_in_cell?: boolean;
  orientation?: MatrixOrientation;
  cell_color_fn?: CalculateMatrixCellColorFn;
}

export type ResolvedDisplayOptions = Required<RawDataMatrixDisplayOptions>;

const blackOnWhite: CalculateMatrixCellColorFn = () => ({ text: [0, 0, 0], bg: [255, 255, 255] });

export function withDisplayDefaults(options: RawDataMatrixDisplayOptions = {}): ResolvedDisplayOptions {
  return {
    load_values_method: options.load_values_method ?? 'mean',
    measurement_unit: options.measurement_unit ?? 'mV',
    cell_width: options.cell_width ?? DATA_MATRIX_CELL_WIDTH,
    ensure_square_cells: options.ensure_square_cells ?? true,
    hide_label_in_cell: options.hide_label_in_cell ?? true,
    orientation: options.orientation ?? 'front_on_top',
    cell_color_fn: options.cell_color_fn ?? blackOnWhite,
  };
}

const channel = (value: number) => Math.min(255, Math.max(0, Math.round(value)));

/** A colour function may hand back anything; what the cell draws is always a valid colour. */
export function clampCellColors({ text, bg }: CalculateMatrixCellColorFnOutput): CalculateMatrixCellColorFnOutput {
  return { text: text.map(channel) as RGBColor, bg: bg.map(channel) as RGBColor };
}

export const cssColor = ([r, g, b]: readonly number[]) => `rgb(${r}, ${g}, ${b})`;

/** Raw reading in the unit shown: unchanged in mV, conductivity in siemens for "S". */
export function convertSample(value: number, unit: MeasurementUnit, matrix: DataMatrix): number {
  if (unit === 'mV') return value;
  const { voltage_measurement_scale_factor, shunt_resistor, input_bus_voltage } = matrix.measurement_settings;
  return (value * voltage_measurement_scale_factor) / (shunt_resistor * input_bus_voltage);
}

export const formatCellValue = (value: number, unit: MeasurementUnit) => value.toFixed(unit === 'mV' ? 2 : 5);

/** What a cell shows: one labelled value, or every sample of the pair. */
export type CellContent =
  | { kind: 'single'; label: string; value: string }
  | { kind: 'all'; samples: { label: string; value: string }[] };

export function cellContent(
  samples: MeasurementSample[],
  method: string,
  unit: MeasurementUnit,
  matrix: DataMatrix,
): CellContent {
  const converted = samples.map((sample) => convertSample(sample.sample_value, unit, matrix));
  if (method === 'mean') {
    const mean = converted.reduce((sum, value) => sum + value, 0) / converted.length;
    return { kind: 'single', label: 'Avg:', value: formatCellValue(mean, unit) };
  }
  if (/^[-+]?\d+$/.test(method.trim())) {
    const index = Number.parseInt(method, 10);
    if (index < 0 || index >= samples.length) throw new Error(`Invalid sample index: ${method}`);
    const value = converted[index];
    if (value === undefined) throw new Error(`No sample at index ${method}`);
    return { kind: 'single', label: `#${index + 1}:`, value: formatCellValue(value, unit) };
  }
  return {
    kind: 'all',
    samples: converted.map((value, i) => ({ label: `#${i + 1}:`, value: formatCellValue(value, unit) })),
  };
}

/** Refuses a matrix the grid cannot lay out square: counts must match the settings and each other. */
export function checkMatrixShape(matrix: DataMatrix): { fronts: number; backs: number } {
  const { num_front_leads, num_back_leads } = matrix.measurement_settings;
  const fronts = matrix.matrix.length;
  if (fronts !== num_front_leads) throw new Error(`Expected ${num_front_leads} front leads, got ${fronts}`);
  const backs = matrix.matrix[0]?.length ?? 0;
  if (backs !== num_back_leads) throw new Error(`Expected ${num_back_leads} back leads, got ${backs}`);
  if (fronts !== backs) {
    throw new Error(`Expected the same number of front and back leads, got ${fronts} and ${backs}`);
  }
  return { fronts, backs };
}

/** The pair a grid position shows: columns are the electrodes named on top. */
export function pairAt(column: number, row: number, orientation: MatrixOrientation) {
  return orientation === 'back_on_top' ? { front: row, back: column } : { front: column, back: row };
}
