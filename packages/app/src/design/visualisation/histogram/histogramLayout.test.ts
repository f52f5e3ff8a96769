import { describe, expect, it } from 'vitest';
import { histogramLayout } from './histogramLayout';

const zoneRange = (n_buckets: number, data: number[] = []) =>
  histogramLayout(data, { width: 440, height: 260, min: 100, max: 4000, n_buckets });

const edgesOf = (n_buckets: number) => zoneRange(n_buckets).xTicks.map((tick) => tick.value);
const range = (from: number, to: number, step: number) => Array.from({ length: (to - from) / step + 1 }, (_, i) => from + i * step);

describe('histogram bins', () => {
  it.each([
    [10, range(500, 4000, 500)],
    [15, range(200, 4000, 200)],
    [20, range(200, 4000, 200)],
    [25, range(200, 4000, 200)],
    [35, range(100, 4000, 100)],
  ])('hint %i gives round edges', (n_buckets, edges) => {
    expect(edgesOf(n_buckets)).toEqual(edges);
  });

  it.each([
    ['the minimum', 100, '100-500'],
    ['just under an edge', 499.99, '100-500'],
    ['an edge', 500, '500-1000'],
    ['just under the maximum', 3999, '3500-4000'],
    ['the maximum', 4000, '4000-4000'],
  ])('puts %s in its bin', (_, value, bin) => {
    const [bar] = zoneRange(10, [value]).bars;
    expect(`${bar.x0}-${bar.x1}`).toBe(bin);
    expect(bar.count).toBe(1);
  });

  it('counts nothing outside the range or missing, and then has a left axis from 0 to 0', () => {
    for (const data of [[], [99.99, 4000.01, -5, Number.NaN]]) {
      const layout = zoneRange(10, data);
      expect(layout.bars).toEqual([]);
      expect(layout.maxCount).toBe(0);
      expect(layout.yTicks.map((tick) => tick.value)).toEqual([0]);
    }
  });

  it('draws bars 8 px narrower than their bins, and none of negative width', () => {
    // Plot width 400 over 3,900: the bin [500, 1000) is 51.28 px wide.
    const layout = zoneRange(10, [600, 700, 1200, 4000, 4000]);
    const [first, second, last] = layout.bars;
    const px = 400 / 3900;
    expect(first.left).toBeCloseTo((500 - 100) * px + 4);
    expect(first.width).toBeCloseTo(500 * px - 8);
    expect(second.left - (first.left + first.width)).toBeCloseTo(8);
    expect(last).toMatchObject({ x0: 4000, x1: 4000, count: 2 });
    expect(layout.bars.every((bar) => bar.width > 0 && bar.left >= 0 && bar.left + bar.width <= 400)).toBe(true);
    // The maximum's bin counts towards the scale: its bar is as tall as the tallest.
    expect(layout.maxCount).toBe(2);
    expect(last.top).toBe(0);
  });
});
