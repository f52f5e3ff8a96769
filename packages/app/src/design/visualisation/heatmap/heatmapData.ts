import type { SerializedDataMatrix } from '@quorvane/common';

export type ZoneHeatmapPlotStrategy = 'RANDOM' | 'COMBINE_SCANS_ARRAY_LINEAR';

export interface HeatmapAxisSettings {
  min: number;
  max: number;
}

export interface HeatmapAxesSettings {
  x: HeatmapAxisSettings;
  y: HeatmapAxisSettings;
}

export interface HeatmapDatapoint {
  x: number;
  y: number;
  value: number;
}

export const DEFAULT_HEATMAP_AXES: HeatmapAxesSettings = { x: { min: 0, max: 4000 }, y: { min: 0, max: 100 } };

/** Fixed settings of the renderer. */
export const HEATMAP_RENDERER = { radius: 10, blur: 0.75, minValue: 0, maxValue: 100 } as const;

/**
 * Points in data units. Each scan becomes one spot at full strength, placed by
 * the zone's value along the strip; a scan without a value adds no spot.
 */
export function heatmapDatapoints(
  strategy: ZoneHeatmapPlotStrategy,
  axes: HeatmapAxesSettings,
  zoneValues: readonly (number | null)[],
  random: () => number = Math.random,
): HeatmapDatapoint[] {
  if (strategy === 'RANDOM') {
    return Array.from({ length: 200 }, () => ({
      x: Math.floor(random() * axes.x.max),
      y: Math.floor(random() * axes.y.max),
      value: Math.floor(random() * 100),
    }));
  }
  const middle = axes.y.max - (axes.y.max - axes.y.min) / 2;
  return zoneValues.flatMap((value) => (value === null ? [] : [{ x: value, y: middle, value: HEATMAP_RENDERER.maxValue }]));
}

/** Data units to canvas pixels of a surface `width` by `height`. */
export function toCanvasPoints(
  points: readonly HeatmapDatapoint[],
  axes: HeatmapAxesSettings,
  width: number,
  height: number,
): HeatmapDatapoint[] {
  const sx = width / (axes.x.max - axes.x.min);
  const sy = height / (axes.y.max - axes.y.min);
  return points.map(({ x, y, value }) => ({ x: (x - axes.x.min) * sx, y: (y - axes.y.min) * sy, value }));
}

/** Points on exactly the same pixel position become one, their values added. */
export function mergeCoincidentPoints(points: readonly HeatmapDatapoint[]): HeatmapDatapoint[] {
  const merged = new Map<string, HeatmapDatapoint>();
  for (const point of points) {
    const key = `${point.x},${point.y}`;
    const existing = merged.get(key);
    if (existing) existing.value += point.value;
    else merged.set(key, { ...point });
  }
  return [...merged.values()];
}

const RAMP: [number, [number, number, number]][] = [
  [0.25, [0, 0, 255]],
  [0.55, [0, 255, 0]],
  [0.85, [255, 255, 0]],
  [1.0, [255, 0, 0]],
];

/** The colour at position t (0 to 1) of the ramp blue, green, yellow, red. */
export function rampColor(t: number): [number, number, number] {
  if (t <= RAMP[0][0]) return [...RAMP[0][1]];
  for (let i = 1; i < RAMP.length; i++) {
    const [p1, c1] = RAMP[i];
    if (t <= p1) {
      const [p0, c0] = RAMP[i - 1];
      const f = (t - p0) / (p1 - p0);
      return [0, 1, 2].map((k) => Math.round(c0[k] + (c1[k] - c0[k]) * f)) as [number, number, number];
    }
  }
  return [...RAMP[RAMP.length - 1][1]];
}

/** 256 steps of the ramp, as RGBA bytes, indexed by a pixel's opacity. */
export const HEATMAP_PALETTE: Uint8ClampedArray = (() => {
  const palette = new Uint8ClampedArray(256 * 4);
  for (let a = 0; a < 256; a++) {
    const [r, g, b] = rampColor(a / 255);
    palette.set([r, g, b, 255], a * 4);
  }
  return palette;
})();

/** How strongly a point is stamped: its value's share of the range, never below 0.01. */
export function spotOpacity(value: number): number {
  const { minValue, maxValue } = HEATMAP_RENDERER;
  return Math.max(0.01, (Math.min(value, maxValue) - minValue) / (maxValue - minValue));
}

/** Colours an alpha layer in place: each pixel of opacity a takes the ramp's colour at a / 255. */
export function colorizeAlphaLayer(pixels: Uint8ClampedArray): void {
  for (let i = 3; i < pixels.length; i += 4) {
    const alpha = pixels[i];
    if (alpha === 0) continue;
    const p = alpha * 4;
    pixels[i - 3] = HEATMAP_PALETTE[p];
    pixels[i - 2] = HEATMAP_PALETTE[p + 1];
    pixels[i - 1] = HEATMAP_PALETTE[p + 2];
  }
}

export type { SerializedDataMatrix };
