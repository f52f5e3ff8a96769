import type { DataMatrix, DataMatrixSummaryStats } from '../data_matrix/DataMatrix';
import type { MatrixColorSchemeID } from './dataMatrixView';

export type RGBColor = [number, number, number];

export interface CalculateMatrixCellColorFnOutput {
  text: RGBColor;
  bg: RGBColor;
}

export type CalculateMatrixCellColorFn = (
  dataMatrix: DataMatrix,
  front_index: number,
  back_index: number,
  summary_stats: DataMatrixSummaryStats,
) => CalculateMatrixCellColorFnOutput;

export interface MatrixColorSchemeLegendData {
  label: string;
  color: RGBColor;
}

// Fresh arrays each time, so a caller adjusting a cell's colour cannot change another's.
const BLACK = (): RGBColor => [0, 0, 0];
const WHITE = (): RGBColor => [255, 255, 255];
const BLUE = (): RGBColor => [0, 0, 255];
const RED = (): RGBColor => [255, 0, 0];

/** Colours follow the raw readings, whatever unit the cells show. */
function rawPairMean(dataMatrix: DataMatrix, front_index: number, back_index: number): number {
  const pair = dataMatrix.getPair(front_index, back_index);
  return pair.reduce((sum, sample) => sum + sample.sample_value, 0) / pair.length;
}

const RANGE_STOPS = [
  0x5e005d, 0x7522e5, 0x046bde, 0x35e5f5, 0x9fd998, 0xf4eb56, 0xff987c, 0xc33e0a, 0x8f0000,
].map((packed): RGBColor => [(packed >> 16) & 0xff, (packed >> 8) & 0xff, packed & 0xff]);

const RANGE_LABELS = ['0%', '12.5%', '25%', '37.5%', '50%', '62.5%', '75%', '87.5%', '100%'];

/** The ramp colour at share `p` (0 to 1) of the scan's range, with readable text on it. */
export function rangePercentageColor(p: number): CalculateMatrixCellColorFnOutput {
  const position = p * (RANGE_STOPS.length - 1);
  const index = Math.floor(position);
  const t = position - index;
  const start = RANGE_STOPS[index];
  const end = RANGE_STOPS[Math.min(index + 1, RANGE_STOPS.length - 1)];
  const bg = start.map((channel, i) => Math.round(channel + (end[i] - channel) * t)) as RGBColor;
  const luminance = (0.299 * bg[0] + 0.587 * bg[1] + 0.114 * bg[2]) / 255;
  return { bg, text: luminance > 0.6 ? BLACK() : WHITE() };
}

export const matrixColorSchemeMap: Record<MatrixColorSchemeID, CalculateMatrixCellColorFn> = {
  plain: () => ({ text: BLACK(), bg: WHITE() }),
  std_dev_outliers: (dataMatrix, front_index, back_index, { mean, std_dev }) => {
    const m = rawPairMean(dataMatrix, front_index, back_index);
    if (m < mean - std_dev) return { text: WHITE(), bg: BLUE() };
    if (m > mean + std_dev) return { text: WHITE(), bg: RED() };
    return { text: BLACK(), bg: WHITE() };
  },
  range_percentage: (dataMatrix, front_index, back_index, { min, max }) => {
    const m = rawPairMean(dataMatrix, front_index, back_index);
    const range = max - min;
    return rangePercentageColor(range === 0 ? 0 : (m - min) / range);
  },
};

export const matrixColorSchemeLegendMap: Record<
  MatrixColorSchemeID,
  MatrixColorSchemeLegendData[] | undefined
> = {
  plain: undefined,
  std_dev_outliers: [
    { label: '< -1 Scan Std. Dev.', color: BLUE() },
    { label: '> +1 Scan Std. Dev.', color: RED() },
  ],
  range_percentage: RANGE_STOPS.map((color, i) => ({ label: RANGE_LABELS[i], color: [...color] })),
};
