import type { ZonesGroupDefinition } from '@quorvane/common';
import {
  memo,
  startTransition,
  useCallback,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import { Skeleton } from '../../../design/feedback/Skeleton';
import { TileNeedsMoreRoom } from '../workspace/TileNeedsMoreRoom';
import { Spinner } from '../../../design/feedback/Spinner';
import { useElementSize, type ElementSize } from '../../../design/visualisation/useElementSize';
import { useToast } from '../../../contexts/toasts';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { useAppDispatch } from '../../../store/hooks';
import { useClinicID, useNumUploadedScans, useSessionID, useUploadedScans } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';
import {
  CHART_MARGIN,
  legendHeight,
  LEGEND_FONT_PX,
  LEGEND_ROW_PX,
  LEGEND_SWATCH_GAP_PX,
  LEGEND_SWATCH_PX,
  LinePath,
  plotArea,
  scanAxis,
  tickLabel,
  TICK_GAP,
  TICK_SIZE,
  valueAxis,
  valueAxisWidth,
  ZoneValueColumns,
  type Axis,
  type PlotArea,
} from './zoneGraphScale';
import { extendZoneGraphRows, ZoneValueResolver, zoneEvaluatorsFor, type UploadedScan, type ZoneGraphRow } from './zoneValueCache';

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

/** Below this the axes, legend and lines crowd each other out. */
const MIN_GRAPH_SIZE = { width: 200, height: 200 };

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
  const rows = useRowsInSlices(resolver, session_id, zones_group, scans);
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
  // Where the chart placed its plot, published by the lines as they are drawn:
  // the pointer is followed against it, so hovering never draws the chart again.
  const geometry = useRef<PlotGeometry | null>(null);
  const [hovered, setHovered] = useState<{ scan_index: number; x: number; y: number } | null>(null);
  const onPointer = useCallback((event: ReactMouseEvent<HTMLDivElement>) => {
    const plot = geometry.current;
    if (!plot) return;
    const box = event.currentTarget.getBoundingClientRect();
    const x = event.clientX - box.left;
    const y = event.clientY - box.top;
    const inside = x >= plot.left && x <= plot.left + plot.width && y >= plot.top && y <= plot.top + plot.height;
    const scan_index = inside ? plot.scanAt(x) : null;
    setHovered((last) => {
      if (scan_index === null) return null;
      return last && last.scan_index === scan_index && last.y === y ? last : { scan_index, x: plot.xOf(scan_index), y };
    });
  }, []);
  const onLeave = useCallback(() => setHovered(null), []);
  // From the keyboard, the arrows move from scan to scan as the pointer
  // would, and Enter or Space presses the shown scan's point.
  const onKey = useCallback(
    (event: ReactKeyboardEvent<HTMLDivElement>) => {
      const plot = geometry.current;
      const last = rows.length - 1;
      if (!plot || last < 0) return;
      if (event.key === 'Enter' || event.key === ' ') {
        if (!hovered) return;
        event.preventDefault();
        selectScan(hovered.scan_index);
        return;
      }
      if (event.key === 'Escape') {
        setHovered(null);
        return;
      }
      const from = hovered?.scan_index;
      const moves: Record<string, () => number> = {
        ArrowRight: () => (from === undefined ? 0 : Math.min(last, from + 1)),
        ArrowLeft: () => (from === undefined ? last : Math.max(0, from - 1)),
        Home: () => 0,
        End: () => last,
      };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      const scan_index = move();
      const row = rows[scan_index];
      const first = series.map((line) => row?.[line.zone_id]).find((value): value is number => typeof value === 'number' && Number.isFinite(value));
      setHovered({ scan_index, x: plot.xOf(scan_index), y: first === undefined ? plot.top + plot.height / 2 : plot.yOf(first) });
    },
    [rows, series, hovered, selectScan],
  );

  const firstDrawingPending = (scans === NO_SCANS && uploaded.length > 0) || rows.length < scans.length;
  // Nothing measured (a hidden tab measures 0 x 0) is not too small.
  const laidOut = size !== null && (size.width > 0 || size.height > 0);
  const tooSmall = laidOut && (size.width < MIN_GRAPH_SIZE.width || size.height < MIN_GRAPH_SIZE.height);
  const framed = !(!size || tooSmall || firstDrawingPending);
  const linesShown = useLinesAfterFrame(framed);
  // A tile that small stays that small until the user changes it: say so, rather than wait.
  if (tooSmall) return <TileNeedsMoreRoom name="zone graph" />;
  if (!framed) return <Skeleton grow />;
  const width = size.width - 20;
  const height = size.height - 20;
  const showDots = rows.length * MIN_PX_PER_DOT <= width;
  const onClick = (event: ReactMouseEvent) => {
    // A press on a point selects the scan it stands for. The points carry
    // their scan's index, not a handler each: a handler of its own on every
    // point of every line made each scan taken add listeners to the page.
    const point = event.target instanceof Element ? event.target.closest('[data-scan-index]') : null;
    if (point) {
      selectScan(Number(point.getAttribute('data-scan-index')));
      return;
    }
    // Without dots, a press anywhere over a hovered scan selects it; a press
    // outside the plot names no scan and is not a press on a point.
    if (!showDots && hovered) selectScan(hovered.scan_index);
  };
  // Beside the hovered point, on whichever side leaves the box inside the chart.
  const boxHeight = (zones_group.zone_definitions.length + 1) * 20 + 18;
  const placed = hovered && {
    left: hovered.x + 12 + 200 <= width ? hovered.x + 12 : Math.max(0, hovered.x - 212),
    top: Math.max(0, Math.min(hovered.y - 40, height - boxHeight)),
  };
  const hoveredRow = hovered ? rows[hovered.scan_index] : undefined;
  return (
    <div
      className="relative rounded-[2px] outline-none focus-visible:ring-2 focus-visible:ring-[rgba(59,130,246,0.5)]"
      style={{ width, ...CHART_STYLE }}
      role="application"
      aria-label={`${zones_group.zones_group_name}: ${series.map((line) => line.name).join(', ')} by scan index`}
      tabIndex={0}
      onMouseMove={onPointer}
      onMouseLeave={onLeave}
      onClick={onClick}
      onKeyDown={onKey}
      onBlur={onLeave}
    >
      <ZonesLineChart
        width={width}
        height={height}
        rows={rows}
        series={series}
        showLines={linesShown}
        showDots={showDots}
        geometry={geometry}
      />
      {!linesShown && (
        <div className="absolute inset-0 flex">
          <Skeleton grow />
        </div>
      )}
      {hovered && hoveredRow && geometry.current && (
        <HoveredDots row={hoveredRow} series={series} plot={geometry.current} width={width} height={height} />
      )}
      {hovered && placed && (
        <div className="pointer-events-none absolute z-10" style={placed}>
          <ZoneGraphTooltip label={hovered.scan_index} resolver={resolver} group={zones_group} session_id={session_id} scans={scans} />
        </div>
      )}
    </div>
  );
}

/**
 * Whether the lines may be drawn: from the task after the chart around them
 * was first drawn. The chart's first drawing (its axes, grid and legend, laid
 * out by the page with the rest of the workspace) and the lines of a long
 * session each fill a task of their own; until the lines are in, the
 * skeleton stays over the chart.
 */
function useLinesAfterFrame(framed: boolean): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!framed || shown) return;
    const next = setTimeout(() => startTransition(() => setShown(true)), 0);
    return () => clearTimeout(next);
  }, [framed, shown]);
  return shown && framed;
}

/** Evaluation time one task may spend on new rows; the rest follow in later tasks. */
const EVALUATION_SLICE_MS = 8;

/**
 * The chart's rows, evaluated a slice at a time: a session opened with a
 * thousand scans is evaluated over many short tasks, and the chart shows
 * the scans evaluated so far.
 */
function useRowsInSlices(resolver: ZoneValueResolver, session_id: string, group: ZonesGroupDefinition, scans: readonly UploadedScan[]) {
  const held = useRef<{ resolver: ZoneValueResolver; rows: ZoneGraphRow[] } | null>(null);
  const [slices, setSlices] = useState(0);
  const rows = useMemo(() => {
    const previous = held.current?.resolver === resolver ? held.current.rows : [];
    const built = extendZoneGraphRows(resolver, session_id, group, scans, previous, EVALUATION_SLICE_MS);
    held.current = { resolver, rows: built };
    return built;
    // `slices` asks for the next slice of the same scans.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [resolver, session_id, group, scans, slices]);
  const complete = rows.length >= scans.length;
  useEffect(() => {
    if (complete) return;
    // At low priority, so the drawing that follows the last slice is itself done in slices.
    const next = setTimeout(() => startTransition(() => setSlices((count) => count + 1)), 0);
    return () => clearTimeout(next);
  }, [complete, rows]);
  return rows;
}

type Series = { zone_id: string; name: string; color: string }[];

/** The plot's place in the chart and its scales, in the chart's pixels. */
interface PlotGeometry {
  left: number;
  top: number;
  width: number;
  height: number;
  xOf: (scan_index: number) => number;
  yOf: (value: number) => number;
  scanAt: (x: number) => number;
}

interface ZonesLineChartProps {
  width: number;
  height: number;
  rows: ZoneGraphRow[];
  series: Series;
  showLines: boolean;
  showDots: boolean;
  geometry: MutableRefObject<PlotGeometry | null>;
}

const CHART_STYLE = { cursor: 'pointer' };
const AXIS_COLOUR = '#666';
const GRID_COLOUR = '#ccc';
const TICK_FONT_PX = 12;
/** The page's own type: the legend is laid out in it and measured in it. */
const LEGEND_FONT_FAMILY = 'ui-sans-serif, system-ui, sans-serif';

let measuringContext: OffscreenCanvasRenderingContext2D | null | undefined;

/**
 * A name's width at the legend's type, measured on a canvas that is not
 * part of the page, so no layout is asked for; estimated where there is
 * no such canvas. The legend reports its laid-out height anyway.
 */
function legendTextWidth(text: string): number {
  if (measuringContext === undefined) {
    measuringContext = typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(1, 1).getContext('2d');
    if (measuringContext) measuringContext.font = `${LEGEND_FONT_PX}px ${LEGEND_FONT_FAMILY}`;
  }
  return measuringContext ? measuringContext.measureText(text).width : text.length * LEGEND_FONT_PX * 0.6;
}

/**
 * The chart, drawn here as plain SVG: grid, axes over rounded ticks, the
 * legend, and one path per run of each zone's line with at most two points
 * per pixel column. Nothing of it is measured through the page's layout:
 * the plot's place follows from the axes' labels and the legend's names.
 * Redrawn only when its data or size changes, not when the slice changes
 * elsewhere; a new scan draws the lines again, not the frame around them.
 */
const ZonesLineChart = memo(function ZonesLineChart({ width, height, rows, series, showLines, showDots, geometry }: ZonesLineChartProps) {
  // Each zone's values, read from the rows once per scan.
  const held = useRef<{ series: Series; columns: ZoneValueColumns } | null>(null);
  if (held.current?.series !== series) held.current = { series, columns: new ZoneValueColumns(series.map((line) => line.zone_id)) };
  const columns = held.current.columns;
  const { low, high } = useMemo(() => {
    columns.sync(rows);
    return { low: columns.low, high: columns.high };
  }, [columns, rows]);
  // About one tick per 50 px of height and per 90 px of width.
  const yAxis = useStableAxis(valueAxis(low, high, Math.max(3, Math.floor(height / 50))));
  const xAxis = useStableAxis(scanAxis(rows.length - 1, Math.max(2, Math.floor(width / 90))));

  const legendWidth = width - CHART_MARGIN.left - CHART_MARGIN.right;
  const estimatedLegend = useMemo(() => legendHeight(series.map((line) => line.name), legendWidth, legendTextWidth), [series, legendWidth]);
  // The height the page gave the legend, when it differs from the estimate (another font, say).
  const [laidOutLegend, setLaidOutLegend] = useState<{ width: number; height: number } | null>(null);
  const legendPx = laidOutLegend?.width === legendWidth ? laidOutLegend.height : estimatedLegend;
  const onLegendHeight = useCallback(
    (laidOut: number) => setLaidOutLegend((last) => (last?.width === legendWidth && last.height === laidOut ? last : { width: legendWidth, height: laidOut })),
    [legendWidth],
  );

  const yAxisPx = valueAxisWidth(yAxis);
  const plot = useMemo(() => plotArea(width, height, yAxisPx, legendPx), [width, height, yAxisPx, legendPx]);
  const count = rows.length;
  const placed = useMemo<PlotGeometry | null>(() => {
    if (plot.width <= 0 || plot.height <= 0) return null;
    const span = Math.max(1, xAxis.max);
    const ySpan = yAxis.max - yAxis.min || 1;
    return {
      ...plot,
      xOf: (scan_index) => plot.left + (scan_index / span) * plot.width,
      yOf: (value) => plot.top + ((yAxis.max - value) / ySpan) * plot.height,
      scanAt: (x) => Math.min(count - 1, Math.max(0, Math.round(((x - plot.left) / plot.width) * span))),
    };
  }, [plot, xAxis, yAxis, count]);
  useLayoutEffect(() => {
    geometry.current = placed;
  }, [geometry, placed]);

  const frame = useMemo(() => <ChartFrame plot={plot} xAxis={xAxis} yAxis={yAxis} />, [plot, xAxis, yAxis]);
  return (
    <div data-scan-count={count} className="relative" style={{ width, height }}>
      <svg width={width} height={height} className="zone-graph-surface block" aria-hidden="true">
        {frame}
        {placed && (
          <ZoneLines columns={columns} count={count} series={series} plot={placed} xMax={xAxis.max} yAxis={yAxis} shown={showLines} showDots={showDots} />
        )}
      </svg>
      <ZonesLegend series={series} width={legendWidth} onHeight={onLegendHeight} />
    </div>
  );
});

/** The same axis object while its ends and ticks stay the same, so the chart's frame is not drawn again. */
function useStableAxis(axis: Axis): Axis {
  const last = useRef(axis);
  const same =
    last.current.min === axis.min &&
    last.current.max === axis.max &&
    last.current.decimals === axis.decimals &&
    last.current.ticks.length === axis.ticks.length &&
    last.current.ticks.every((tick, i) => tick === axis.ticks[i]);
  if (!same) last.current = axis;
  return last.current;
}

/** The dashed grid at every tick, both axes with their tick marks and labels. */
function ChartFrame({ plot, xAxis, yAxis }: { plot: PlotArea; xAxis: Axis; yAxis: Axis }) {
  if (plot.width <= 0 || plot.height <= 0) return null;
  const right = plot.left + plot.width;
  const bottom = plot.top + plot.height;
  const xOf = (tick: number) => plot.left + ((tick - xAxis.min) / (xAxis.max - xAxis.min || 1)) * plot.width;
  const yOf = (tick: number) => plot.top + ((yAxis.max - tick) / (yAxis.max - yAxis.min || 1)) * plot.height;
  return (
    <>
      <g className="zone-graph-grid" stroke={GRID_COLOUR} strokeDasharray="3 3" fill="none">
        {yAxis.ticks.map((tick) => (
          <line key={`y${tick}`} x1={plot.left} x2={right} y1={yOf(tick)} y2={yOf(tick)} />
        ))}
        {xAxis.ticks.map((tick) => (
          <line key={`x${tick}`} x1={xOf(tick)} x2={xOf(tick)} y1={plot.top} y2={bottom} />
        ))}
      </g>
      <g className="zone-graph-axis zone-graph-scan-axis" fontSize={TICK_FONT_PX}>
        <line x1={plot.left} x2={right} y1={bottom} y2={bottom} stroke={AXIS_COLOUR} />
        {xAxis.ticks.map((tick) => (
          <g key={tick}>
            <line x1={xOf(tick)} x2={xOf(tick)} y1={bottom} y2={bottom + TICK_SIZE} stroke={AXIS_COLOUR} />
            <text x={xOf(tick)} y={bottom + TICK_SIZE + TICK_GAP} dy="0.71em" textAnchor="middle" fill={AXIS_COLOUR} className="zone-graph-tick-label">
              {tickLabel(tick, xAxis.decimals)}
            </text>
          </g>
        ))}
      </g>
      <g className="zone-graph-axis zone-graph-value-axis" fontSize={TICK_FONT_PX}>
        <line x1={plot.left} x2={plot.left} y1={plot.top} y2={bottom} stroke={AXIS_COLOUR} />
        {yAxis.ticks.map((tick) => (
          <g key={tick}>
            <line x1={plot.left - TICK_SIZE} x2={plot.left} y1={yOf(tick)} y2={yOf(tick)} stroke={AXIS_COLOUR} />
            <text x={plot.left - TICK_SIZE - TICK_GAP} y={yOf(tick)} dy="0.32em" textAnchor="end" fill={AXIS_COLOUR} className="zone-graph-tick-label">
              {tickLabel(tick, yAxis.decimals)}
            </text>
          </g>
        ))}
      </g>
    </>
  );
}

/**
 * The zones' names in their colours, below the scan axis, wrapping within
 * the chart's width. Its height is worked out before it is laid out; the
 * height it is given is reported when the two differ, after the page's own
 * layout, never by asking for one.
 */
function ZonesLegend({ series, width, onHeight }: { series: Series; width: number; onHeight: (height: number) => void }) {
  const list = useRef<HTMLUListElement>(null);
  useEffect(() => {
    const element = list.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1]?.borderBoxSize?.[0];
      if (box) onHeight(Math.ceil(box.blockSize));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [onHeight]);
  return (
    <ul
      ref={list}
      className="absolute flex flex-wrap justify-center gap-x-3"
      style={{ left: CHART_MARGIN.left, bottom: CHART_MARGIN.bottom, width, fontSize: LEGEND_FONT_PX, lineHeight: `${LEGEND_ROW_PX}px`, fontFamily: LEGEND_FONT_FAMILY }}
      data-testid="zone-graph-legend"
    >
      {series.map((line) => (
        <li key={line.zone_id} className="flex items-center" style={{ gap: LEGEND_SWATCH_GAP_PX }}>
          <svg width={LEGEND_SWATCH_PX} height={LEGEND_SWATCH_PX} aria-hidden="true">
            <line x1="0" y1="7" x2="14" y2="7" stroke={line.color} strokeWidth="3" />
          </svg>
          <span className="whitespace-nowrap" style={{ color: line.color }}>
            {line.name}
          </span>
        </li>
      ))}
    </ul>
  );
}

interface ZoneLinesProps {
  columns: ZoneValueColumns;
  /** How many scans the columns hold: they grow in place. */
  count: number;
  series: Series;
  plot: PlotGeometry;
  xMax: number;
  yAxis: Axis;
  /** False for the chart's first drawing: the lines follow in a task of their own. */
  shown: boolean;
  showDots: boolean;
}

/** One line per zone inside the plot, from the plot's place and the axes' ends. */
function ZoneLines({ columns, count, series, plot, xMax, yAxis, shown, showDots }: ZoneLinesProps) {
  // Each zone's path is kept from upload to upload: a new scan adds its own
  // points, and the plot's scale is a transform, not new path data.
  const paths = useRef<{ columns: ZoneValueColumns; byZone: Map<string, LinePath> } | null>(null);
  if (paths.current?.columns !== columns) paths.current = { columns, byZone: new Map(series.map((line) => [line.zone_id, new LinePath()])) };
  const byZone = paths.current.byZone;
  const pixelColumns = Math.max(1, Math.floor(plot.width));
  const lines = useMemo(
    () =>
      !shown
        ? []
        : series.map((line) => {
            const path = byZone.get(line.zone_id)!;
            const data = path.update(columns.values.get(line.zone_id)!, pixelColumns);
            return { ...line, data, offset: path.offset ?? 0 };
          }),
    // `count` stands for the columns' content, which grows in place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [byZone, columns, count, series, pixelColumns, shown],
  );
  const xScale = plot.width / Math.max(1, xMax);
  const yScale = plot.height / (yAxis.max - yAxis.min || 1);
  return (
    <g className="zone-graph-lines">
      {lines.map((line) => (
        <g key={line.zone_id} className="zone-graph-line" data-zone-name={line.name}>
          <g
            className="zone-graph-line-curve"
            transform={`matrix(${xScale} 0 0 ${-yScale} ${plot.left} ${plot.top + (yAxis.max - line.offset) * yScale})`}
            stroke={line.color}
            strokeWidth={1}
            fill="none"
          >
            {line.data.pieces.map((piece, i) => (
              <LinePiece key={i} d={piece} />
            ))}
            <LinePiece d={line.data.tail} />
          </g>
          {showDots && (
            <g className="zone-graph-line-dots">
              {columns.values.get(line.zone_id)!.map((value, scan_index) =>
                value === null ? null : (
                  <PressableDot
                    key={scan_index}
                    cx={plot.xOf(scan_index)}
                    cy={plot.yOf(value)}
                    scan_index={scan_index}
                    r={2.5}
                    strokeWidth={2.5}
                    color={line.color}
                  />
                ),
              )}
            </g>
          )}
        </g>
      ))}
    </g>
  );
}

/** A piece of a line in the scans' units; the stroke keeps its width in pixels whatever the scale. */
const LinePiece = memo(function LinePiece({ d }: { d: string }) {
  return <path d={d} vectorEffect="non-scaling-stroke" />;
});

/** The hovered scan's dot on every line, drawn over the chart. */
function HoveredDots({
  row,
  series,
  plot,
  width,
  height,
}: {
  row: ZoneGraphRow;
  series: Series;
  plot: PlotGeometry;
  width: number;
  height: number;
}) {
  return (
    <svg className="pointer-events-none absolute left-0 top-0" width={width} height={height} aria-hidden="true">
      {series.map((line) => {
        const value = row[line.zone_id];
        if (typeof value !== 'number' || !Number.isFinite(value)) return null;
        return (
          <PressableDot
            key={line.zone_id}
            cx={plot.xOf(row.scan_index)}
            cy={plot.yOf(value)}
            scan_index={row.scan_index}
            r={5}
            strokeWidth={3}
            color={line.color}
            active
          />
        );
      })}
    </svg>
  );
}

interface PressableDotProps {
  cx: number;
  cy: number;
  scan_index: number;
  r: number;
  strokeWidth: number;
  color: string;
  active?: boolean;
}

/** A point of a line; the chart selects the scan it stands for when it is pressed. */
const PressableDot = memo(function PressableDot({ cx, cy, scan_index, r, strokeWidth, color, active }: PressableDotProps) {
  return (
    <circle
      cx={cx}
      cy={cy}
      r={r}
      strokeWidth={strokeWidth}
      stroke={color}
      fill={color}
      className={active ? 'zone-graph-active-dot pointer-events-auto' : 'zone-graph-dot'}
      data-scan-index={String(scan_index)}
    />
  );
});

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
