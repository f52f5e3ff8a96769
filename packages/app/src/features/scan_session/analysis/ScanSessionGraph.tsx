import type { ZonesGroupDefinition } from '@quorvane/common';
import { memo, useCallback, useDeferredValue, useMemo, useRef, useState, type ReactNode } from 'react';
import { CartesianGrid, Legend, Line, LineChart, XAxis, YAxis, type ActiveDotProps, type DotItemDotProps } from 'recharts';
import { Skeleton } from '../../../design/feedback/Skeleton';
import { Spinner } from '../../../design/feedback/Spinner';
import { useElementSize, type ElementSize } from '../../../design/visualisation/useElementSize';
import { useToast } from '../../../contexts/toasts';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { useAppDispatch } from '../../../store/hooks';
import { useClinicID, useNumUploadedScans, useSessionID, useUploadedScans } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';
import { buildZoneGraphRows, ZoneValueResolver, zoneEvaluatorsFor, type ZoneGraphRow } from './zoneValueCache';

export interface ScanSessionGraphProps {
  options: { graph_view_mode?: string };
  tile_id: string;
}

/** One line per zone of the chosen group across the session's uploaded scans. */
export function ScanSessionGraph({ options, tile_id }: ScanSessionGraphProps) {
  const session_id = useSessionID();
  const clinic_id = useClinicID();
  const n_scans = useNumUploadedScans();
  return (
    <ScanSessionGraphContainer>
      {(size) => {
        if (!session_id || !clinic_id) {
          return (
            <div className="flex flex-grow items-center justify-center">
              <Spinner />
            </div>
          );
        }
        if (n_scans < 2) return <NoSessionScansFallback />;
        return (
          <ScanSessionGraphAndOptionsRenderer
            graph_view_mode={options.graph_view_mode}
            clinic_id={clinic_id}
            session_id={session_id}
            tile_id={tile_id}
            size={size}
          />
        );
      }}
    </ScanSessionGraphContainer>
  );
}

export function NoSessionScansFallback() {
  return (
    <div className="flex flex-grow items-center justify-center p-2">
      <span className="italic">Take at least 2 scans to see the conductivity graph.</span>
    </div>
  );
}

/** Fills the tile and measures it for the chart below. */
export function ScanSessionGraphContainer({ children }: { children: (size: ElementSize | null) => ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const size = useElementSize(box);
  return (
    <div ref={box} className="flex h-full min-h-0 w-full min-w-0 flex-grow flex-col" data-testid="zones-equation-graph">
      {children(size)}
    </div>
  );
}

export interface ScanSessionGraphAndOptionsRendererProps {
  graph_view_mode: string | undefined;
  clinic_id: string;
  session_id: string;
  tile_id: string;
  size: ElementSize | null;
}

/** Finds the chosen group among the clinic's; a group that is missing leaves the skeleton. */
export function ScanSessionGraphAndOptionsRenderer({
  graph_view_mode,
  clinic_id,
  session_id,
  tile_id,
  size,
}: ScanSessionGraphAndOptionsRendererProps) {
  const { data: groups } = useClinicZones(clinic_id);
  if (typeof graph_view_mode !== 'string') return <UnconfiguredTileComponent tile_id={tile_id} />;
  const group = groups?.find((candidate) => candidate.zones_group_id === graph_view_mode);
  if (!group) return <Skeleton grow />;
  return <ScanSessionZonesGraph key={graph_view_mode} zones_group={group} session_id={session_id} size={size} />;
}

/** Below this many pixels per scan a dot would hide its neighbours: the lines are drawn alone. */
const MIN_PX_PER_DOT = 6;

export interface ScanSessionZonesGraphProps {
  zones_group: ZonesGroupDefinition;
  session_id: string;
  size: ElementSize | null;
}

const NO_SCANS: ReturnType<typeof useUploadedScans> = [];

export function ScanSessionZonesGraph({ zones_group, session_id, size }: ScanSessionZonesGraphProps) {
  // The chart follows the uploads at low priority: the first drawing and each
  // new scan are drawn in slices between frames, not in one long task.
  const uploaded = useUploadedScans();
  const scans = useDeferredValue(uploaded, NO_SCANS);
  const dispatch = useAppDispatch();
  const { createToast } = useToast();
  // One resolver per group object: its cache outlives uploads, so a new scan
  // costs one evaluation per zone; a changed group (an edited equation) starts afresh.
  const resolver = useMemo(() => new ZoneValueResolver(zoneEvaluatorsFor(zones_group)), [zones_group]);
  const previousRows = useRef<{ resolver: ZoneValueResolver; rows: ZoneGraphRow[] } | null>(null);
  const rows = useMemo(() => {
    const previous = previousRows.current?.resolver === resolver ? previousRows.current.rows : [];
    const built = buildZoneGraphRows(resolver, session_id, zones_group, scans, previous);
    previousRows.current = { resolver, rows: built };
    return built;
  }, [resolver, session_id, zones_group, scans]);
  const series = useMemo(
    () => zones_group.zone_definitions.map((zone) => ({ zone_id: zone.zone_id, name: zone.zone_name, color: zone.color })),
    [zones_group],
  );

  const selectScan = useCallback(
    (scan_index: unknown) => {
      if (typeof scan_index !== 'number' || !Number.isInteger(scan_index)) {
        createToast({ message: 'Failed to get scan_index from click event', variant: 'failure' });
        return;
      }
      try {
        dispatch(scanSessionActions.selectScanByIndex(scan_index));
        createToast({ message: `Selected scan at index ${scan_index}`, variant: 'success' });
      } catch (error) {
        console.error(error);
        createToast({ message: 'Failed to get scan_index from click event', variant: 'failure' });
      }
    },
    [dispatch, createToast],
  );
  // The hovered scan is drawn beside the chart, so hovering never lays the chart out again.
  const [hovered, setHovered] = useState<{ label: unknown; x: number; y: number } | null>(null);
  const onHover = useCallback((state: ChartPointerState | null) => {
    setHovered(state?.isTooltipActive && state.activeCoordinate ? { label: state.activeLabel, ...state.activeCoordinate } : null);
  }, []);

  const firstDrawingPending = scans === NO_SCANS && uploaded.length > 0;
  if (!size || size.width < 200 || size.height < 200 || firstDrawingPending) return <Skeleton grow />;
  const width = size.width - 20;
  const height = size.height - 20;
  // Beside the hovered point, on whichever side leaves the box inside the chart.
  const boxHeight = (zones_group.zone_definitions.length + 1) * 20 + 18;
  const placed = hovered && {
    left: hovered.x + 12 + 200 <= width ? hovered.x + 12 : Math.max(0, hovered.x - 212),
    top: Math.max(0, Math.min(hovered.y - 40, height - boxHeight)),
  };
  return (
    <div className="relative" style={{ width }}>
      <ZonesLineChart width={width} height={height} rows={rows} series={series} onHover={onHover} selectScan={selectScan} />
      {hovered && placed && (
        <div className="pointer-events-none absolute z-10" style={placed}>
          <ZoneGraphTooltip label={hovered.label} resolver={resolver} group={zones_group} session_id={session_id} scans={scans} />
        </div>
      )}
    </div>
  );
}

interface ChartPointerState {
  isTooltipActive?: boolean;
  activeLabel?: unknown;
  activeCoordinate?: { x: number; y: number };
}

interface ZonesLineChartProps {
  width: number;
  height: number;
  rows: ZoneGraphRow[];
  series: { zone_id: string; name: string; color: string }[];
  onHover: (state: ChartPointerState | null) => void;
  selectScan: (scan_index: unknown) => void;
}

const CHART_STYLE = { cursor: 'pointer' };
const X_DOMAIN: [number, 'dataMax'] = [0, 'dataMax'];
const Y_DOMAIN: ['auto', 'auto'] = ['auto', 'auto'];

/** Redrawn only when its data or size changes, not when the slice changes elsewhere. */
const ZonesLineChart = memo(function ZonesLineChart({ width, height, rows, series, onHover, selectScan }: ZonesLineChartProps) {
  const showDots = rows.length * MIN_PX_PER_DOT <= width;
  // The lines' dot drawers keep their identity from upload to upload, so the
  // chart sees only its data change and lays the lines out once per upload.
  const dots = useMemo(
    () =>
      new Map(
        series.map((line) => [
          line.zone_id,
          {
            dot: showDots
              ? (props: DotItemDotProps) => (
                  <PressableDot {...props} r={2.5} strokeWidth={2.5} color={line.color} onPress={selectScan} />
                )
              : (false as const),
            activeDot: (props: ActiveDotProps) => (
              <PressableDot {...props} r={5} strokeWidth={3} color={line.color} onPress={selectScan} />
            ),
          },
        ]),
      ),
    [series, showDots, selectScan],
  );
  const onClick = useCallback(
    (state: ChartPointerState) => {
      // Without dots, a press anywhere over a hovered scan selects it; a press
      // outside the plot names no scan and is not a press on a point.
      if (showDots || !state.isTooltipActive) return;
      selectScan(state.activeLabel);
    },
    [showDots, selectScan],
  );
  const onLeave = useCallback(() => onHover(null), [onHover]);
  return (
    <div data-scan-count={rows.length}>
      <LineChart
        width={width}
        height={height}
        data={rows}
        onClick={onClick}
        onMouseMove={onHover}
        onMouseLeave={onLeave}
        style={CHART_STYLE}
      >
        <CartesianGrid strokeDasharray="3 3" />
        <XAxis dataKey="scan_index" type="number" domain={X_DOMAIN} allowDecimals={false} />
        <YAxis type="number" domain={Y_DOMAIN} width={56} />
        <Legend />
        {series.map((line) => (
          <Line
            key={line.zone_id}
            type="linear"
            dataKey={line.zone_id}
            name={line.name}
            stroke={line.color}
            fill={line.color}
            isAnimationActive={false}
            dot={dots.get(line.zone_id)!.dot}
            activeDot={dots.get(line.zone_id)!.activeDot}
          />
        ))}
      </LineChart>
    </div>
  );
});

interface PressableDotProps {
  cx?: number | null;
  cy?: number | null;
  payload?: { scan_index?: unknown };
  index?: number;
  r: number;
  strokeWidth: number;
  color: string;
  onPress: (scan_index: unknown) => void;
}

/** A point of a line; pressing it selects the scan it stands for. */
function PressableDot({ cx, cy, payload, r, strokeWidth, color, onPress }: PressableDotProps) {
  if (typeof cx !== 'number' || typeof cy !== 'number') return null;
  return (
    <circle
      cx={cx}
      cy={cy}
      r={r}
      strokeWidth={strokeWidth}
      stroke={color}
      fill={color}
      className="recharts-dot"
      data-scan-index={String(payload?.scan_index)}
      onClick={(event) => {
        event.stopPropagation();
        onPress(payload?.scan_index);
      }}
    />
  );
}

interface ZoneGraphTooltipProps {
  label: unknown;
  resolver: ZoneValueResolver;
  group: ZonesGroupDefinition;
  session_id: string;
  scans: ReturnType<typeof useUploadedScans>;
}

/** Reads the cache only: hovering never evaluates an equation. */
function ZoneGraphTooltip({ label, resolver, group, session_id, scans }: ZoneGraphTooltipProps) {
  const scan_index = typeof label === 'number' ? label : Number.NaN;
  const scan = scans[scan_index];
  if (!scan) return null;
  return (
    <div className="flex min-w-[100px] max-w-[200px] flex-col rounded-[6px] border border-black bg-white p-2 text-[13px] leading-5" data-testid="zone-graph-tooltip">
      <span className="font-bold">{`Scan Index: ${scan_index}`}</span>
      {group.zone_definitions.map((zone) => {
        let value: number | undefined;
        try {
          value = resolver.peek({ session_id, zones_group_id: group.zones_group_id, zone_id: zone.zone_id, scan_id: scan.ref.scan_id });
        } catch {
          value = undefined;
        }
        return (
          <span key={zone.zone_id} className="font-bold" style={{ color: zone.color }}>
            {`${zone.zone_name}: ${value === undefined ? 'N/A' : value.toFixed(1)}`}
          </span>
        );
      })}
    </div>
  );
}
