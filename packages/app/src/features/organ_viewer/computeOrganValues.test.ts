import { describe, expect, it } from 'vitest';
import { makeSerializedMatrix } from '../scan_session/testing/fixtures';
import { computeOrganValues, organValuesAreUsable, organValuesProblem } from './computeOrganValues';
import { organValueBand } from './organBands';
import { organChartLabel, organTickLabel } from './organTable';

/** A 7 x 7 scan whose pair (f, b) has the mean `meanOf(f, b)` (five samples spread evenly round it). */
function scanWithPairMeans(meanOf: (front: number, back: number) => number) {
  const scan = makeSerializedMatrix();
  scan.matrix.forEach((row, f) =>
    row.forEach((pair, b) => pair.forEach((sample, s) => (sample.sample_value = meanOf(f, b) + (s - 2) * 3))),
  );
  return scan;
}

// The worked example: pair means 1000 + 100 f + 10 b, so lo = 1000, hi = 1660,
// D = 0.5, FR = 9, 39, 70, 100, 130, 161, 191 and DR = 0, 33, 67, 100, 133, 167, 200.
const worked = scanWithPairMeans((f, b) => 1000 + 100 * f + 10 * b);

const SHARED = {
  Brain: 100, NervousSystem: 90, Cerebellum: 139, ThyroidGland: 59, PituitaryGland: 24, Lungs: 110, Heart: 100,
  Arteries: 85, Duodenum: 138, Liver: 120, Stomach: 102, LymphaticSystem: 78, Pancreas: 132, Veins: 113,
  Gallbladder: 100, SmallIntestine: 94, AdrenalGland: 100, Kidney: 138, LargeIntestine: 114, UrinaryBladder: 120,
};

const labelled = (values: Record<string, number>) =>
  Object.entries(values).map(([id, value]) => [organChartLabel(id), value] as const);

describe('organ values', () => {
  it.each([
    [
      'male',
      ['Brain', 'NervousSystem', 'Cerebellum', 'ThyroidGland', 'PituitaryGland', 'Lungs', 'Heart', 'Arteries', 'Duodenum',
        'Liver', 'Stomach', 'LymphaticSystem', 'Pancreas', 'Veins', 'Gallbladder', 'SmallIntestine', 'AdrenalGland',
        'Kidney', 'LargeIntestine', 'Testicles', 'ProstateGland', 'UrinaryBladder'],
      { ...SHARED, Testicles: 141, ProstateGland: 150 },
    ],
    [
      'female',
      ['Brain', 'NervousSystem', 'Cerebellum', 'ThyroidGland', 'PituitaryGland', 'Mammary', 'Lungs', 'Heart', 'Arteries',
        'Duodenum', 'Liver', 'Stomach', 'LymphaticSystem', 'Pancreas', 'Veins', 'Gallbladder', 'SmallIntestine',
        'AdrenalGland', 'Kidney', 'LargeIntestine', 'Ovaries', 'UrinaryBladder', 'Uterus'],
      { ...SHARED, Mammary: 89, Ovaries: 105, Uterus: 138 },
    ],
  ] as const)('of the worked example for a %s patient: every organ of the sex, in table order', (sex, order, expected) => {
    const values = labelled(computeOrganValues(worked, sex));
    expect(values.map(([label]) => label)).toEqual(order);
    expect(Object.fromEntries(values)).toEqual(expected);
  });

  it('computes from the pair means, whatever the spread of samples round them', () => {
    const flat = makeSerializedMatrix();
    flat.matrix.forEach((row, f) => row.forEach((pair, b) => pair.forEach((s) => (s.sample_value = 1000 + 100 * f + 10 * b))));
    expect(computeOrganValues(flat, 'male')).toEqual(computeOrganValues(worked, 'male'));
  });

  // Whole-number readings whose exact ratios end in a half: the frontal ratio of
  // F5 in the first is 175/2, and Lungs in the second is (106 + 113) / 2.
  it.each([
    [
      'a frontal ratio of exactly 87.5',
      [[1020, 1038, 1019, 1015, 1013, 1007, 1012], [1039, 1023, 1001, 1000, 1039, 1028, 1023], [1016, 1015, 1008, 1019, 1012, 1002, 1030],
        [1001, 1023, 1014, 1006, 1007, 1001, 1030], [1000, 1011, 1030, 1022, 1017, 1003, 1036], [1030, 1038, 1009, 1010, 1016, 1032, 1011],
        [1000, 1024, 1007, 1033, 1008, 1001, 1030]],
      'NervousSystem', 82, '75–89',
    ],
    [
      'an organ value of exactly 109.5',
      [[1009, 1007, 1000, 1015, 1013, 1009, 1012], [1004, 1005, 1000, 1006, 1001, 1012, 1011], [1005, 1015, 1010, 1002, 1001, 1011, 1007],
        [1010, 1005, 1012, 1009, 1006, 1002, 1015], [1005, 1013, 1009, 1014, 1007, 1015, 1012], [1008, 1002, 1005, 1007, 1008, 1014, 1008],
        [1000, 1007, 1008, 1004, 1001, 1015, 1002]],
      'Lungs', 110, '110–124',
    ],
  ])('round %s upward, from whole-number readings', (_, means, organ, value, band) => {
    const scan = scanWithPairMeans((f, b) => means[f][b]);
    const values = Object.fromEntries(labelled(computeOrganValues(scan, 'male')));
    expect(values[organ]).toBe(value);
    expect(organValueBand(values[organ])?.label).toBe(band);
  });

  it.each([
    ['a 6 x 7 scan', makeSerializedMatrix({ front: 6 })],
    ['a 7 x 6 scan', makeSerializedMatrix({ back: 6 })],
    ['an 8 x 8 scan', makeSerializedMatrix({ front: 8, back: 8 })],
  ])('are empty for %s', (_, scan) => {
    expect(computeOrganValues(scan, 'female')).toEqual({});
  });

  it.each([
    ['all pair means equal', scanWithPairMeans(() => 1200), 'uniform'],
    ['all pair means equal and below zero', scanWithPairMeans(() => -40), 'uniform'],
    ['every diagonal pair at the smallest mean', scanWithPairMeans((f, b) => (f === b ? 1000 : 1000 + f + b)), 'diagonal'],
  ])('are not finite numbers when %s, and say why', (_, scan, problem) => {
    const values = computeOrganValues(scan, 'male');
    expect(Object.keys(values)).toHaveLength(22);
    expect(Object.values(values).some(Number.isFinite)).toBe(false);
    expect(Object.values(values).some((value) => organValueBand(value) !== undefined)).toBe(false);
    expect(organValuesAreUsable(values)).toBe(false);
    expect(organValuesProblem(scan)).toBe(problem);
    expect(organValuesAreUsable(computeOrganValues(worked, 'male'))).toBe(true);
    expect(organValuesProblem(worked)).toBeUndefined();
  });

  it.each([
    ['Node_PituitaryGlandGeometry', 'PituitaryGland', 'PG'],
    ['Node_ProstateGlandGeometry', 'ProstateGland', 'PG'],
    ['Node_LungsGeometry', 'Lungs', 'L'],
    ['Node_LymphaticSystemGeometry', 'LymphaticSystem', 'LS'],
  ])('%s is labelled %s with the tick %s', (id, label, tick) => {
    expect(organChartLabel(id)).toBe(label);
    expect(organTickLabel(label)).toBe(tick);
  });
});
