import { useRef } from 'react';
import { Cell, Legend, Pie, PieChart, Tooltip, type PieLabelRenderProps } from 'recharts';
import { useElementSize } from '../../design/visualisation/useElementSize';
import { organPieLabelColor, organPieLabelPlacement, organPieSlices, PIE_OUTER_RADIUS } from './organCharts';
import { useOrganValues } from './useOrganValues';

const RADIAN = Math.PI / 180;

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
  const width = useElementSize(box)?.width ?? 0;
  // The pie stands right of the legend, with room around it for the labels of thin slices.
  const outerRadius = Math.max(40, Math.min(PIE_OUTER_RADIUS, Math.floor(width * 0.35) - 24));
  const height = Math.min(400, 2 * outerRadius + 80);
  return (
    <div ref={box} className="w-full min-w-0">
      {width > 0 && (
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
          <Legend layout="vertical" align="left" verticalAlign="middle" itemSorter={null} />
        </PieChart>
      )}
    </div>
  );
}
