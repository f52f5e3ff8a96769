import { describe, expect, it } from 'vitest';
import {
  colorizeAlphaLayer,
  DEFAULT_HEATMAP_AXES,
  heatmapDatapoints,
  mergeCoincidentPoints,
  rampColor,
  spotOpacity,
  toCanvasPoints,
} from './heatmapData';

describe('heatmap strip data', () => {
  it('places each scan by its zone value at mid-height, at full strength, and skips a scan without a value', () => {
    const points = heatmapDatapoints('COMBINE_SCANS_ARRAY_LINEAR', DEFAULT_HEATMAP_AXES, [2000, null, 4500, -5]);
    expect(points).toEqual([
      { x: 2000, y: 50, value: 100 },
      { x: 4500, y: 50, value: 100 },
      { x: -5, y: 50, value: 100 },
    ]);
    // On a strip 1000 by 96 px: 2000 lands at (500, 48); 4500 beyond the right edge; -5 just left of 0.
    expect(toCanvasPoints(points, DEFAULT_HEATMAP_AXES, 1000, 96)).toEqual([
      { x: 500, y: 48, value: 100 },
      { x: 1125, y: 48, value: 100 },
      { x: -1.25, y: 48, value: 100 },
    ]);
  });

  it('makes 200 whole-number test points within the axes for "RANDOM"', () => {
    const points = heatmapDatapoints('RANDOM', DEFAULT_HEATMAP_AXES, [], () => 0.999);
    expect(points).toHaveLength(200);
    expect(points[0]).toEqual({ x: 3996, y: 99, value: 99 });
  });

  it('merges points on the same pixel by adding their values, and stamps at most full strength', () => {
    expect(mergeCoincidentPoints([{ x: 5, y: 48, value: 100 }, { x: 5, y: 48, value: 100 }, { x: 6, y: 48, value: 100 }])).toEqual([
      { x: 5, y: 48, value: 200 },
      { x: 6, y: 48, value: 100 },
    ]);
    expect([spotOpacity(200), spotOpacity(100), spotOpacity(50), spotOpacity(0)]).toEqual([1, 1, 0.5, 0.01]);
  });

  it.each([
    [0, [0, 0, 255]],
    [0.25, [0, 0, 255]],
    [0.4, [0, 128, 128]],
    [0.55, [0, 255, 0]],
    [0.85, [255, 255, 0]],
    [1, [255, 0, 0]],
  ])('colours opacity %s from the ramp', (t, rgb) => {
    expect(rampColor(t)).toEqual(rgb);
  });

  it('colours only pixels a spot touched, keeping their opacity', () => {
    const pixels = new Uint8ClampedArray([0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 60]);
    colorizeAlphaLayer(pixels);
    expect([...pixels]).toEqual([0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 60]);
  });
});
