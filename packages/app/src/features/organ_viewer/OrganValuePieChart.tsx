import { Cell, Legend, Pie, PieChart, ResponsiveContainer, Tooltip, type PieLabelRenderProps } from 'recharts';
import { organPieLabelColor, organPieLabelPlacement, organPieSlices } from './organCharts';
import { useOrganValues } from './useOrganValues';

const RADIAN = Math.PI / 180;

function SliceLabel({ cx, cy, midAngle, percent, fill }: PieLabelRenderProps) {
  const share = Number(percent ?? 0);
  const { radius, fontSize } = organPieLabelPlacement(share);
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
  return (
    <ResponsiveContainer width="100%" height={400}>
      <PieChart>
        <Pie
          data={slices}
          dataKey="value"
          nameKey="name"
          cx="60%"
          cy="50%"
          outerRadius={170}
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
    </ResponsiveContainer>
  );
}
