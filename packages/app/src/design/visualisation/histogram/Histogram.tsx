import { getThemeColor } from '@quorvane/theme';
import { useMemo } from 'react';
import { HISTOGRAM_MARGIN, histogramLayout } from './histogramLayout';

export interface HistogramProps {
  width: number;
  height: number;
  data: readonly (number | null | undefined)[];
  min: number;
  max: number;
  n_buckets: number;
  bin_rect_color?: string;
}

const TICK = 6;

/** How a list of numbers spreads over [min, max], as bars over round-valued bins. */
export function Histogram({ width, height, data, min, max, n_buckets, bin_rect_color }: HistogramProps) {
  const layout = useMemo(
    () => histogramLayout(data, { width, height, min, max, n_buckets }),
    [data, width, height, min, max, n_buckets],
  );
  const fill = bin_rect_color ?? getThemeColor('primary');
  const { plotWidth, plotHeight } = layout;
  return (
    <svg width={width} height={height} role="img" aria-label={`Histogram of ${data.length} values`} data-testid="histogram">
      <g transform={`translate(${HISTOGRAM_MARGIN.left},${HISTOGRAM_MARGIN.top})`}>
        {layout.bars.map((bar) => (
          <rect
            key={bar.x0}
            data-bin={`${bar.x0}-${bar.x1}`}
            data-count={bar.count}
            x={bar.left}
            y={bar.top}
            width={bar.width}
            height={bar.height}
            fill={fill}
            stroke="black"
          >
            <title>{`${bar.x0} to ${bar.x1}: ${bar.count}`}</title>
          </rect>
        ))}
        <g data-axis="bottom" transform={`translate(0,${plotHeight})`} fontSize={10} textAnchor="middle">
          <path d={`M0,${TICK}V0H${plotWidth}V${TICK}`} fill="none" stroke="currentColor" />
          {layout.xTicks.map((tick) => (
            <g key={tick.value} transform={`translate(${tick.x},0)`}>
              <line y2={TICK} stroke="currentColor" />
              <text y={TICK + 3} dy="0.71em" fill="currentColor">
                {tick.value}
              </text>
            </g>
          ))}
        </g>
        <g data-axis="left" fontSize={10} textAnchor="end">
          <path d={`M${-TICK},${plotHeight}H0V0H${-TICK}`} fill="none" stroke="currentColor" />
          {layout.yTicks.map((tick) => (
            <g key={tick.value} transform={`translate(0,${tick.y})`}>
              <line x2={-TICK} stroke="currentColor" />
              <text x={-TICK - 3} dy="0.32em" fill="currentColor">
                {tick.value}
              </text>
            </g>
          ))}
        </g>
      </g>
    </svg>
  );
}
