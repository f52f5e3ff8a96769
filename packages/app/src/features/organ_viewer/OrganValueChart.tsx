import {
  CartesianGrid, Line, LineChart, ReferenceArea, ResponsiveContainer, Tooltip, XAxis, YAxis,
} from 'recharts';
import { ORGAN_VALUE_BANDS, organValueBand } from './organBands';
import { organChartPoints, organChartRange, type OrganChartPoint } from './organCharts';
import { organTickLabel } from './organTable';
import { useOrganValues } from './useOrganValues';

interface PointDotProps {
  cx?: number;
  cy?: number;
  payload?: OrganChartPoint;
}

function ValueDot({ cx, cy, payload, hovered }: PointDotProps & { hovered: boolean }) {
  if (cx === undefined || cy === undefined || !Number.isFinite(cx) || !Number.isFinite(cy)) return null;
  const fill = payload ? (organValueBand(payload.value)?.color ?? 'gray') : 'gray';
  return <circle cx={cx} cy={cy} r={hovered ? 7 : 5} fill={fill} stroke="black" strokeWidth={hovered ? 2 : 1} />;
}

/** The organ values of the shown scan as a line over the nine colour bands. */
export function OrganValueChart() {
  const points = organChartPoints(useOrganValues());
  const [low, high] = organChartRange(points.map((p) => p.value));
  return (
    <ResponsiveContainer width="100%" height="100%">
      <LineChart data={points} margin={{ top: 10, right: 20, bottom: 10, left: 0 }}>
        <CartesianGrid strokeDasharray="3 3" />
        <XAxis
          dataKey="label"
          type="category"
          interval={0}
          angle={-45}
          textAnchor="end"
          height={60}
          tickFormatter={(label: string) => organTickLabel(label)}
        />
        <YAxis type="number" domain={[low, high]} allowDataOverflow />
        {ORGAN_VALUE_BANDS.map((band) => (
          <ReferenceArea
            key={band.label}
            y1={band.min ?? low}
            y2={band.max ?? high}
            fill={band.color}
            fillOpacity={0.4}
            stroke="none"
            ifOverflow="hidden"
            label={band.label}
          />
        ))}
        <Line
          type="monotone"
          dataKey="value"
          name="Value"
          stroke="#8884d8"
          isAnimationActive={false}
          dot={({ cx, cy, payload }: PointDotProps) => <ValueDot key={payload?.id} cx={cx} cy={cy} payload={payload} hovered={false} />}
          activeDot={({ cx, cy, payload }: PointDotProps) => <ValueDot cx={cx} cy={cy} payload={payload} hovered />}
        />
        <Tooltip
          isAnimationActive={false}
          formatter={(value) => [value, 'Value']}
          labelFormatter={(label) => String(label)}
        />
      </LineChart>
    </ResponsiveContainer>
  );
}
