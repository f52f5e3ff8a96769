import { useRef } from 'react';
import { Cell, Legend, Pie, PieChart, Tooltip, type PieLabelRenderProps } from 'recharts';
import { useElementSize } from '../../design/visualisation/useElementSize';
import { TileNeedsMoreRoom } from '../scan_session/workspace/TileNeedsMoreRoom';
import { ORGAN_VALUE_BANDS } from './organBands';
import { organPieLabelColor, organPieLabelPlacement, organPieSlices, PIE_OUTER_RADIUS } from './organCharts';
import { useOrganValues } from './useOrganValues';

const RADIAN = Math.PI / 180;
const PIE_CHART_HEIGHT = 400;
const PIE_LABEL_FONT_SIZE = 12;
const LEGEND_LINE = { full: 24, compact: 16 };
const LEGEND_ROOM = 8;
/** A pie smaller than this has no room for its labels inside its slices. */
const MIN_PIE_RADIUS = 30;
// Fills the tile's body, so the pie is sized from both its width and its height.
const PIE_BOX_CLASS_NAME = 'flex h-full min-h-0 w-full min-w-0 flex-grow flex-col';

function SliceLabel({ cx, cy, midAngle, percent, fill, outerRadius }: PieLabelRenderProps) {
  const share = Number(percent ?? 0);
  const placement = organPieLabelPlacement(share);
  // Placed for the full-size pie; a smaller pie brings its labels in with it.
  const radius = placement.radius * (Number(outerRadius ?? PIE_OUTER_RADIUS) / PIE_OUTER_RADIUS);
  const { fontSize } = placement;
  const angle = -Number(midAngle ?? 0) * RADIAN;
  const x = Number(cx) + radius * Math.cos(angle);
  const y = Number(cy) + radius * Math.sin(angle);
  return (
    <text
      x={x}
      y={y}
      fill={organPieLabelColor(String(fill), share)}
      fontSize={fontSize}
      fontWeight={800}
      textAnchor="middle"
      dominantBaseline="central"
    >
      {`${Math.round(share * 100)}%`}
    </text>
  );
}

/** How many organs of the shown scan fall in each colour band. */
export function OrganValuePieChart() {
  const slices = organPieSlices(useOrganValues()).map(({ band, count }) => ({
    name: band.label,
    value: count,
    color: band.color,
  }));
  const box = useRef<HTMLDivElement>(null);
  const size = useElementSize(box);
  const width = size?.width ?? 0;
  // The pie fills the tile (up to its full size of 400 px high): it stands
  // right of the legend, with room around it for the labels of thin slices,
  // which stand outside it at 190/170 of its radius.
  const height = Math.min(PIE_CHART_HEIGHT, size?.height ?? 0);
  const fromWidth = Math.floor(width * 0.35) - 24;
  const fromHeight = Math.floor(((height - 2 * PIE_LABEL_FONT_SIZE) / 2) * (PIE_OUTER_RADIUS / (PIE_OUTER_RADIUS + 20)));
  const outerRadius = Math.min(PIE_OUTER_RADIUS, fromWidth, fromHeight);
  // Nothing measured (a hidden tab measures 0 x 0) is not too small.
  const laidOut = size !== null && (size.width > 0 || size.height > 0);
  // The legend stands beside the pie, one band a line, in smaller type where
  // the nine bands would not fit at full size: a body shorter than it would
  // cut its first and last bands off.
  const compactLegend = height < ORGAN_VALUE_BANDS.length * LEGEND_LINE.full + LEGEND_ROOM;
  const legendLine = compactLegend ? LEGEND_LINE.compact : LEGEND_LINE.full;
  const fits = outerRadius >= MIN_PIE_RADIUS && height >= slices.length * legendLine + LEGEND_ROOM;
  return (
    <div ref={box} className={PIE_BOX_CLASS_NAME}>
      {laidOut && !fits && <TileNeedsMoreRoom name="organ value pie chart" />}
      {laidOut && fits && (
        <PieChart width={width} height={height}>
          <Pie
            data={slices}
            dataKey="value"
            nameKey="name"
            cx="58%"
            cy="50%"
            outerRadius={outerRadius}
            labelLine={false}
            label={SliceLabel}
            isAnimationActive={false}
          >
            {slices.map((slice) => (
              <Cell key={slice.name} fill={slice.color} />
            ))}
          </Pie>
          <Tooltip isAnimationActive={false} formatter={(count, label) => [count, label]} />
          {/* Band order, not the legend's own alphabetical order. */}
          <Legend
            layout="vertical"
            align="left"
            verticalAlign="middle"
            itemSorter={null}
            iconSize={compactLegend ? 10 : 14}
            wrapperStyle={compactLegend ? { fontSize: 12, lineHeight: `${LEGEND_LINE.compact}px` } : undefined}
          />
        </PieChart>
      )}
    </div>
  );
}
