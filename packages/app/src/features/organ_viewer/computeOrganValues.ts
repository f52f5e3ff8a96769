import type { SerializedDataMatrix } from '@quorvane/common';
import { organsFor, type OrganSex } from './organTable';

/** Organ id -> whole-number value, in the organ table's order. */
export type OrganValues = Record<string, number>;

const ELECTRODES = 7;

/**
 * Nearest whole number of a quotient, halves upward. The fraction is kept
 * apart from the division: adding 0.5 first rounds 0.49999999999999994 to 1.
 */
function roundHalfUp(numerator: number, denominator = 1): number {
  const quotient = numerator / denominator;
  const whole = Math.floor(quotient);
  return quotient - whole >= 0.5 ? whole + 1 : whole;
}

/**
 * What the ratios are computed from: each pair's sum of samples when every
 * pair holds as many samples (the mean times a common count, so every ratio
 * is the same), else each pair's mean. With whole-number readings the sums are
 * whole, so a ratio of exactly 87.5 stays 87.5 and is not read as 87.4999...;
 * or undefined when the scan is not 7 x 7 with samples in every pair.
 */
function pairReadings(scan: SerializedDataMatrix): number[][] | undefined {
  const { matrix } = scan;
  if (matrix.length !== ELECTRODES || matrix.some((row) => row.length !== ELECTRODES)) return undefined;
  if (matrix.some((row) => row.some((pair) => pair.length === 0))) return undefined;
  const sums = matrix.map((row) => row.map((pair) => pair.reduce((sum, s) => sum + s.sample_value, 0)));
  const count = matrix[0][0].length;
  if (matrix.every((row) => row.every((pair) => pair.length === count))) return sums;
  return sums.map((row, f) => row.map((sum, b) => sum / matrix[f][b].length));
}

/** Why a scan's organ values are not numbers: all pairs alike, or the diagonal at the lowest reading. */
export type OrganValuesProblem = 'uniform' | 'diagonal';

interface Readings {
  /** Each pair's reading above the smallest. */
  above: number[][];
  /** Sum of the diagonal's readings above the smallest. */
  diagonal: number;
  /** The largest reading (from 0 upward) less the smallest. */
  spread: number;
}

function readingsOf(scan: SerializedDataMatrix): Readings | undefined {
  const R = pairReadings(scan);
  if (!R) return undefined;
  const all = R.flat();
  const lo = Math.min(...all);
  const above = R.map((row) => row.map((r) => r - lo));
  return { above, diagonal: above.reduce((sum, row, i) => sum + row[i], 0), spread: Math.max(0, ...all) - lo };
}

/** Why the scan's organ values cannot be computed, or undefined when they can (or the scan has none). */
export function organValuesProblem(scan: SerializedDataMatrix): OrganValuesProblem | undefined {
  const readings = readingsOf(scan);
  if (!readings) return undefined;
  if (readings.spread === 0 || readings.above.every((row) => row.every((r) => r === 0))) return 'uniform';
  return readings.diagonal === 0 ? 'diagonal' : undefined;
}

const sum = (values: readonly number[]) => values.reduce((total, v) => total + v, 0);

/**
 * The organ values of one scan for a patient of the given sex. Each pair mean
 * is scaled so the smallest pair reads 0 and the largest 1; an organ's value
 * compares its electrodes' scaled means with the mean of the diagonal pairs
 * (100 = alike). The scaling cancels out of every ratio, which is therefore
 * taken from the readings above the smallest directly. A scan whose pairs are
 * all equal, or whose diagonal pairs all read the smallest mean, divides by
 * zero: its values are not finite numbers.
 */
export function computeOrganValues(scan: SerializedDataMatrix, sex: OrganSex): OrganValues {
  const readings = readingsOf(scan);
  if (!readings) return {};
  const { above, diagonal: D } = readings;
  // FR[i] = (row mean / diagonal mean) x 100 = 100 x row sum / diagonal sum; DR[i] = 700 x N[i][i] / diagonal sum.
  // All pairs alike, or the diagonal at the smallest: the diagonal sum is 0 and the ratios are not finite.
  const frontal = above.map((row) => roundHalfUp(100 * sum(row), D));
  const diagonal = above.map((row, i) => roundHalfUp(100 * ELECTRODES * row[i], D));

  const values: OrganValues = {};
  for (const organ of organsFor(sex)) {
    const plus = [...organ.codes].flatMap((code, i) => (code === '+' ? [frontal[i]] : []));
    const m = [...organ.codes].flatMap((code, i) => (code === 'M' ? [diagonal[i]] : []));
    // Means of whole ratios, kept as fractions until the one rounding.
    if (plus.length > 0 && m.length > 0) values[organ.id] = roundHalfUp(sum(plus) * m.length + sum(m) * plus.length, 2 * plus.length * m.length);
    else if (plus.length > 0) values[organ.id] = roundHalfUp(sum(plus), plus.length);
    else if (m.length > 0) values[organ.id] = roundHalfUp(sum(m), m.length);
    else values[organ.id] = 0;
  }
  return values;
}

/** True when every value is a finite number (an empty record included). */
export const organValuesAreUsable = (values: OrganValues): boolean => Object.values(values).every(Number.isFinite);
