import { describe, expect, it } from 'vitest';
import { DataMatrix } from '../data_matrix/DataMatrix';
import { makeScan } from '../test/fixtures';
import { matrixColorSchemeLegendMap, matrixColorSchemeMap } from './matrixColorSchemes';

const WHITE = [255, 255, 255];
const BLACK = [0, 0, 0];

// The nine stops as the grid's colour table gives them, with the text each
// needs: black only where the luminance is above 0.6.
const STOPS: [string, number[], number[]][] = [
  ['0%', [94, 0, 93], WHITE],
  ['12.5%', [117, 34, 229], WHITE],
  ['25%', [4, 107, 222], WHITE],
  ['37.5%', [53, 229, 245], BLACK],
  ['50%', [159, 217, 152], BLACK],
  ['62.5%', [244, 235, 86], BLACK],
  ['75%', [255, 152, 124], BLACK],
  ['87.5%', [195, 62, 10], WHITE],
  ['100%', [143, 0, 0], WHITE],
];

/**
 * One front lead and nine back leads; pair b holds a single sample `values[b]`,
 * so the pair mean is that value and the scan's range is [min, max] of them.
 */
function scanOf(values: number[]) {
  return new DataMatrix(makeScan((_, b) => values[b], { num_front_leads: 1, num_back_leads: values.length, num_samples_per_pair: 1 }));
}

describe('range percentage scheme at each stop', () => {
  // Pair means 0, 100, ..., 800 over the range 0 to 800 land exactly on the stops.
  const scan = scanOf([0, 100, 200, 300, 400, 500, 600, 700, 800]);
  it.each(STOPS.map(([label, bg, text], b) => [label, b, bg, text] as const))('%s', (_, b, bg, text) => {
    expect(matrixColorSchemeMap.range_percentage(scan, 0, b, scan.summary_stats)).toEqual({ bg, text });
  });

  it('gives its legend as those nine stops, in order', () => {
    expect(matrixColorSchemeLegendMap.range_percentage).toEqual(STOPS.map(([label, color]) => ({ label, color })));
  });
});

describe('standard-deviation outliers at their boundaries', () => {
  // Pair means 2, 4, 6, 8, 10 with the statistics given outright: mean 6, std dev 2.
  const scan = scanOf([2, 4, 6, 8, 10, 3.999, 8.001]);
  const stats = { ...scan.summary_stats, mean: 6, std_dev: 2 };
  it.each([
    ['well below', 0, { text: WHITE, bg: [0, 0, 255] }],
    ['just below mean - std dev', 5, { text: WHITE, bg: [0, 0, 255] }],
    ['exactly mean - std dev', 1, { text: BLACK, bg: WHITE }],
    ['the mean', 2, { text: BLACK, bg: WHITE }],
    ['exactly mean + std dev', 3, { text: BLACK, bg: WHITE }],
    ['just above mean + std dev', 6, { text: WHITE, bg: [255, 0, 0] }],
    ['well above', 4, { text: WHITE, bg: [255, 0, 0] }],
  ])('%s', (_, b, colours) => {
    expect(matrixColorSchemeMap.std_dev_outliers(scan, 0, b, stats)).toEqual(colours);
  });

  it('has a legend of two entries and "plain" none', () => {
    expect(matrixColorSchemeLegendMap.std_dev_outliers).toEqual([
      { label: '< -1 Scan Std. Dev.', color: [0, 0, 255] },
      { label: '> +1 Scan Std. Dev.', color: [255, 0, 0] },
    ]);
    expect(matrixColorSchemeLegendMap.plain).toBeUndefined();
  });
});
