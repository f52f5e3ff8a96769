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

// Band labels stand in the margin right of the plot, level with their band,
// so they never cover the line or its points however narrow the tile is.
const BAND_LABEL_GAP = 5;
const BAND_LABEL_FONT_SIZE = 11;
const BAND_LABEL_MARGIN = 60;

interface BandLabelProps {
  viewBox?: { x?: number; y?: number; width?: number; height?: number };
  text: string;
}

function BandLabel({ viewBox, text }: BandLabelProps) {
  const { x = 0, y = 0, width = 0, height = 0 } = viewBox ?? {};
  // A band thinner than its text is left unlabelled rather than overprinting its neighbours.
  if (height < BAND_LABEL_FONT_SIZE) return null;
  return (
    <text
      x={x + width + BAND_LABEL_GAP}
      y={y + height / 2}
      dominantBaseline="central"
      textAnchor="start"
      fontSize={BAND_LABEL_FONT_SIZE}
      fill="#374151"
      className="organ-band-label"
    >
      {text}
    </text>
  );
}

/** The organ values of the shown scan as a line over the nine colour bands. */
export function OrganValueChart() {
  const points = organChartPoints(useOrganValues());
  const [low, high] = organChartRange(points.map((p) => p.value));
  return (
    <ResponsiveContainer width="100%" height="100%">
      <LineChart data={points} margin={{ top: 10, right: BAND_LABEL_MARGIN, bottom: 10, left: 0 }}>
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
        <YAxis type="number" domain={[low, high]} allowDataOverflow width={40} />
        {ORGAN_VALUE_BANDS.map((band) => {
          // Only the part of the band within the range is drawn and labelled.
          const from = Math.max(band.min ?? low, low);
          const to = Math.min(band.max ?? high, high);
          if (from >= to) return null;
          return (
            <ReferenceArea
              key={band.label}
              y1={from}
              y2={to}
              fill={band.color}
              fillOpacity={0.4}
              stroke="none"
              ifOverflow="hidden"
              label={(props: BandLabelProps) => <BandLabel viewBox={props.viewBox} text={band.label} />}
            />
          );
        })}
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
