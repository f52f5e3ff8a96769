import type { SerializedDataMatrix } from '@quorvane/common';
import { organsFor, type OrganSex } from './organTable';

/** Organ id -> whole-number value, in the organ table's order. */
export type OrganValues = Record<string, number>;

const ELECTRODES = 7;

const mean = (values: readonly number[]) => values.reduce((sum, v) => sum + v, 0) / values.length;

/** Nearest whole number, halves upward. */
const roundHalfUp = (value: number) => Math.floor(value + 0.5);

/** The pair means P[f][b], or undefined when the scan is not 7 x 7 with samples in every pair. */
function pairMeans(scan: SerializedDataMatrix): number[][] | undefined {
  const { matrix } = scan;
  if (matrix.length !== ELECTRODES || matrix.some((row) => row.length !== ELECTRODES)) return undefined;
  if (matrix.some((row) => row.some((pair) => pair.length === 0))) return undefined;
  return matrix.map((row) => row.map((pair) => pair.reduce((sum, s) => sum + s.sample_value, 0) / pair.length));
}

/**
 * The organ values of one scan for a patient of the given sex. Each pair mean
 * is scaled so the smallest pair reads 0 and the largest 1; an organ's value
 * compares its electrodes' scaled means with the mean of the diagonal pairs
 * (100 = alike). A scan whose pairs are all equal, or whose diagonal pairs all
 * read the smallest mean, divides by zero: its values are not finite numbers.
 */
export function computeOrganValues(scan: SerializedDataMatrix, sex: OrganSex): OrganValues {
  const P = pairMeans(scan);
  if (!P) return {};
  const all = P.flat();
  const hi = Math.max(0, ...all);
  const lo = Math.min(...all);
  const N = P.map((row) => row.map((p) => (p - lo) / (hi - lo)));
  const D = mean(N.map((row, i) => row[i]));
  const frontal = N.map((row) => roundHalfUp((mean(row) / D) * 100));
  const diagonal = N.map((row, i) => roundHalfUp((row[i] / D) * 100));

  const values: OrganValues = {};
  for (const organ of organsFor(sex)) {
    const plus = [...organ.codes].flatMap((code, i) => (code === '+' ? [frontal[i]] : []));
    const m = [...organ.codes].flatMap((code, i) => (code === 'M' ? [diagonal[i]] : []));
    if (plus.length > 0 && m.length > 0) values[organ.id] = roundHalfUp((mean(plus) + mean(m)) / 2);
    else if (plus.length > 0) values[organ.id] = roundHalfUp(mean(plus));
    else if (m.length > 0) values[organ.id] = roundHalfUp(mean(m));
    else values[organ.id] = 0;
  }
  return values;
}

/** True when every value is a finite number (an empty record included). */
export const organValuesAreUsable = (values: OrganValues): boolean => Object.values(values).every(Number.isFinite);
