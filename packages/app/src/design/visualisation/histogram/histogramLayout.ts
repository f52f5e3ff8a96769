import { bin, max as maxOf, ticks } from 'd3-array';

export const HISTOGRAM_MARGIN = { top: 16, right: 16, bottom: 24, left: 24 } as const;
/** Space between neighbouring bars: half of it is taken from each side of a bin. */
export const HISTOGRAM_BAR_PADDING = 8;
/** The last bin [max, max] has no width of its own; its bar is drawn this wide at the right edge. */
const EDGE_BAR_WIDTH = 2;

export interface HistogramBar {
  x0: number;
  x1: number;
  count: number;
  left: number;
  width: number;
  top: number;
  height: number;
}

export interface HistogramLayout {
  plotWidth: number;
  plotHeight: number;
  xTicks: { value: number; x: number }[];
  yTicks: { value: number; y: number }[];
  maxCount: number;
  bars: HistogramBar[];
}

const linear = (d0: number, d1: number, r0: number, r1: number) => (v: number) =>
  d1 === d0 ? r0 : r0 + ((v - d0) * (r1 - r0)) / (d1 - d0);

/**
 * Bins over round tick values of [min, max]: values outside the range and
 * missing values are not counted, and a value equal to max falls in the last
 * bin [max, max] when max is itself a tick.
 */
export function histogramLayout(
  data: readonly (number | null | undefined)[],
  { width, height, min, max, n_buckets }: { width: number; height: number; min: number; max: number; n_buckets: number },
): HistogramLayout {
  const plotWidth = Math.max(0, width - HISTOGRAM_MARGIN.left - HISTOGRAM_MARGIN.right);
  const plotHeight = Math.max(0, height - HISTOGRAM_MARGIN.top - HISTOGRAM_MARGIN.bottom);
  const edges = ticks(min, max, n_buckets);
  const inRange = data.filter((v): v is number => typeof v === 'number' && !Number.isNaN(v) && v >= min && v <= max);
  const bins = bin().domain([min, max]).thresholds(edges)(inRange);
  const maxCount = maxOf(bins, (b) => b.length) ?? 0;
  const x = linear(min, max, 0, plotWidth);
  const y = linear(0, maxCount, plotHeight, 0);
  const half = HISTOGRAM_BAR_PADDING / 2;
  const bars = bins.flatMap((b): HistogramBar[] => {
    if (b.length === 0) return [];
    const x0 = b.x0 ?? min;
    const x1 = b.x1 ?? max;
    const top = y(b.length);
    let left = x(x0) + half;
    let barWidth = x(x1) - x(x0) - HISTOGRAM_BAR_PADDING;
    if (x1 === x0) {
      left = x(x1) - EDGE_BAR_WIDTH;
      barWidth = EDGE_BAR_WIDTH;
    } else if (barWidth < 1) {
      // Bins narrower than the padding still show their count as a hairline bar.
      left = x(x0) + (x(x1) - x(x0)) / 2 - 0.5;
      barWidth = 1;
    }
    return [{ x0, x1, count: b.length, left, width: barWidth, top, height: plotHeight - top }];
  });
  return {
    plotWidth,
    plotHeight,
    xTicks: edges.map((value) => ({ value, x: x(value) })),
    yTicks: ticks(0, maxCount, 5).map((value) => ({ value, y: y(value) })),
    maxCount,
    bars,
  };
}
