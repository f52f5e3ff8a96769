import { describe, expect, it } from 'vitest';
import { organBodyColor, organValueBand } from './organBands';
import { organChartRange, organPieLabelColor, organPieLabelPlacement, organPieSlices } from './organCharts';

// The male patient of the worked example (pair means 1000 + 100 f + 10 b).
const WORKED_MALE: Record<string, number> = {
  Node_BrainGeometry: 100, Node_NervousSystemGeometry: 90, Node_CerebellumGeometry: 139, Node_ThyroidGlandGeometry: 59,
  Node_PituitaryGlandGeometry: 24, Node_LungsGeometry: 110, Node_HeartGeometry: 100, Node_ArteriesGeometry: 85,
  Node_DuodenumGeometry: 138, Node_LiverGeometry: 120, Node_StomachGeometry: 102, Node_LymphaticSystemGeometry: 78,
  Node_PancreasGeometry: 132, Node_VeinsGeometry: 113, Node_GallbladderGeometry: 100, Node_SmallIntestineGeometry: 94,
  Node_AdrenalGlandGeometry: 100, Node_KidneyGeometry: 138, Node_LargeIntestineGeometry: 114, Node_TesticlesGeometry: 141,
  Node_ProstateGlandGeometry: 150, Node_UrinaryBladderGeometry: 120,
};

describe('organ colour bands', () => {
  it.each([
    [0, '<45', '#5e005d', 0x5e005d],
    [44, '<45', '#5e005d', 0x5e005d],
    [45, '45–59', '#7522e5', 0x7522e5],
    [59, '45–59', '#7522e5', 0x7522e5],
    [74, '60–74', '#046bde', 0x046bde],
    [89, '75–89', '#35e5f5', 0x35e5f5],
    [90, '90–109', '#9fd998', 0x9fd998],
    [109, '90–109', '#9fd998', 0x9fd998],
    [110, '110–124', '#f4eb56', 0xf4eb56],
    [139, '125–139', '#ff987c', 0xff987c],
    [154, '140–154', '#c33e0a', 0xc33e0a],
    [155, '155+', '#8f0000', 0x8f0000],
    [900, '155+', '#8f0000', 0x8f0000],
  ])('%d is in the band %s: %s in the charts, %s on the body', (value, label, chartColor, bodyColor) => {
    expect(organValueBand(value)).toMatchObject({ label, color: chartColor });
    expect(organBodyColor(value)).toBe(bodyColor);
  });

  it.each([[-1], [Number.NaN], [Number.POSITIVE_INFINITY], [Number.NEGATIVE_INFINITY]])('%d belongs to no band', (value) => {
    expect(organValueBand(value)).toBeUndefined();
  });
});

describe('organ value chart', () => {
  it.each([
    [[], [0, 100]],
    [Object.values(WORKED_MALE), [20, 170]],
    [[31, 171], [30, 175]],
    [[100, 100], [30, 170]],
  ])('the range of %j is %j', (values, range) => {
    expect(organChartRange(values)).toEqual(range);
  });
});

describe('organ value pie chart', () => {
  it('counts the worked example per band, in band order', () => {
    const slices = organPieSlices(WORKED_MALE);
    expect(slices.map(({ band, count }) => [band.label, count])).toEqual([
      ['<45', 1], ['45–59', 1], ['75–89', 2], ['90–109', 7], ['110–124', 5], ['125–139', 4], ['140–154', 2],
    ]);
    const total = slices.reduce((sum, s) => sum + s.count, 0);
    expect(Math.round((7 / total) * 100)).toBe(32);
    expect(Math.round((1 / total) * 100)).toBe(5);
  });

  it('has no slice without values or for values that are not numbers or unbounded', () => {
    expect(organPieSlices({})).toEqual([]);
    expect(organPieSlices({ Node_BrainGeometry: Number.NaN, Node_HeartGeometry: Number.POSITIVE_INFINITY })).toEqual([]);
  });

  it.each([
    ['#f4eb56', 0.2, 'rgb(117, 113, 41)'],
    ['#5e005d', 0.05, 'rgb(223, 204, 223)'],
    ['#5e005d', 0.02, 'rgb(45, 0, 45)'],
  ])('a label on %s for a share of %d is %s', (color, share, expected) => {
    expect(organPieLabelColor(color, share)).toBe(expected);
  });

  it.each([
    [0.32, { radius: 134, fontSize: 11 + 24 * 0.32 }],
    [0.03, { radius: 190, fontSize: 12 }],
  ])('a share of %d is labelled at %j', (share, placement) => {
    expect(organPieLabelPlacement(share)).toEqual(placement);
  });
});
