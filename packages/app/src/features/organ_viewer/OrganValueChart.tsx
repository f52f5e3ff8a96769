import { useRef } from 'react';
import { CartesianGrid, Line, LineChart, ReferenceArea, Tooltip, XAxis, YAxis } from 'recharts';
import { useElementSize } from '../../design/visualisation/useElementSize';
import { TileNeedsMoreRoom } from '../scan_session/workspace/TileNeedsMoreRoom';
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

const VALUE_AXIS_WIDTH = 40;
const CATEGORY_AXIS_HEIGHT = 60;
const CHART_MARGIN = { top: 10, right: BAND_LABEL_MARGIN, bottom: 10, left: 0 };
/** Below this the bands and the line have no height to tell values apart. */
const MIN_PLOT_HEIGHT = 60;
const TICK_FONT_SIZE = { largest: 12, smallest: 8 };

/**
 * The font size at which the category labels, turned 45 degrees, stand clear
 * of each other: neighbours lie `spacing` apart along the axis, so their
 * parallel lines of text lie spacing x sin 45 degrees apart, which must hold
 * a capital letter (about three quarters of the font size) and a pixel
 * between. Null when even the smallest readable size does not fit.
 */
export function organTickFontSize(plotWidth: number, categories: number): number | null {
  if (categories === 0) return TICK_FONT_SIZE.largest;
  const between = (plotWidth / categories) * Math.SQRT1_2 - 1;
  const size = Math.min(TICK_FONT_SIZE.largest, Math.floor(between / 0.75));
  return size >= TICK_FONT_SIZE.smallest ? size : null;
}

/** The organ values of the shown scan as a line over the nine colour bands. */
export function OrganValueChart() {
  const points = organChartPoints(useOrganValues());
  const [low, high] = organChartRange(points.map((p) => p.value));
  const box = useRef<HTMLDivElement>(null);
  const size = useElementSize(box);
  const plotWidth = (size?.width ?? 0) - VALUE_AXIS_WIDTH - CHART_MARGIN.left - CHART_MARGIN.right;
  const plotHeight = (size?.height ?? 0) - CATEGORY_AXIS_HEIGHT - CHART_MARGIN.top - CHART_MARGIN.bottom;
  const tickFontSize = organTickFontSize(plotWidth, points.length);
  const fits = tickFontSize !== null && plotHeight >= MIN_PLOT_HEIGHT;
  // Nothing measured (a hidden tab measures 0 x 0) is not too small.
  const laidOut = size !== null && (size.width > 0 || size.height > 0);
  return (
    <div ref={box} className="flex h-full min-h-0 w-full min-w-0 flex-grow flex-col">
      {laidOut && !fits && <TileNeedsMoreRoom name="organ value graph" />}
      {laidOut && fits && (
        <LineChart width={size.width} height={size.height} data={points} margin={CHART_MARGIN}>
          <CartesianGrid strokeDasharray="3 3" />
          <XAxis
            dataKey="label"
            type="category"
            interval={0}
            angle={-45}
            textAnchor="end"
            height={CATEGORY_AXIS_HEIGHT}
            tick={{ fontSize: tickFontSize ?? TICK_FONT_SIZE.largest }}
            tickFormatter={(label: string) => organTickLabel(label)}
          />
          <YAxis type="number" domain={[low, high]} allowDataOverflow width={VALUE_AXIS_WIDTH} />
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
      )}
    </div>
  );
}
