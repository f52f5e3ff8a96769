import type { ZonesGroupDefinition } from '@quorvane/common';
import { useCallback, useMemo, useRef, type ReactNode } from 'react';
import { CartesianGrid, Legend, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import { Skeleton } from '../../../design/feedback/Skeleton';
import { Spinner } from '../../../design/feedback/Spinner';
import { useElementSize, type ElementSize } from '../../../design/visualisation/useElementSize';
import { useToast } from '../../../contexts/toasts';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { useAppDispatch } from '../../../store/hooks';
import { useClinicID, useNumUploadedScans, useSessionID, useUploadedScans } from '../scanSessionAccessors';
import { scanSessionActions } from '../scanSessionManagerSlice';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';
import { buildZoneGraphSeries, ZoneValueResolver, zoneEvaluatorsFor } from './zoneValueCache';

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

type GraphRow = { scan_index: number } & Record<string, number | null>;

export function ScanSessionZonesGraph({ zones_group, session_id, size }: ScanSessionZonesGraphProps) {
  const scans = useUploadedScans();
  const dispatch = useAppDispatch();
  const { createToast } = useToast();
  // One resolver per group object: its cache outlives uploads, so a new scan
  // costs one evaluation per zone; a changed group (an edited equation) starts afresh.
  const resolver = useMemo(() => new ZoneValueResolver(zoneEvaluatorsFor(zones_group)), [zones_group]);
  const series = useMemo(
    () => buildZoneGraphSeries(resolver, session_id, zones_group, scans),
    [resolver, session_id, zones_group, scans],
  );
  const rows = useMemo(() => {
    const table: GraphRow[] = scans.map((_, scan_index) => ({ scan_index }) as GraphRow);
    for (const line of series) for (const point of line.data) table[point.scan_index][line.zone_id] = point.value;
    return table;
  }, [scans, series]);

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

  if (!size || size.width < 200 || size.height < 200) return <Skeleton grow />;
  const width = size.width - 20;
  const height = size.height - 20;
  const showDots = scans.length * MIN_PX_PER_DOT <= width;
  return (
    <LineChart
      width={width}
      height={height}
      data={rows}
      onClick={(state) => {
        // A press outside the plot names no scan and is not a press on a point.
        if (!state.isTooltipActive) return;
        selectScan(state.activeLabel ?? state.activeTooltipIndex);
      }}
      style={{ cursor: 'pointer' }}
    >
      <CartesianGrid strokeDasharray="3 3" />
      <XAxis dataKey="scan_index" type="number" domain={[0, 'dataMax']} allowDecimals={false} />
      <YAxis type="number" domain={['auto', 'auto']} width={56} />
      <Tooltip
        isAnimationActive={false}
        content={({ label }) => <ZoneGraphTooltip label={label} resolver={resolver} group={zones_group} session_id={session_id} scans={scans} />}
      />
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
          dot={showDots ? { r: 2.5, strokeWidth: 2.5, stroke: line.color, fill: line.color } : false}
          activeDot={{ r: 5, strokeWidth: 3 }}
        />
      ))}
    </LineChart>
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
    <div className="flex min-w-[100px] max-w-[200px] flex-col rounded-[6px] border border-black bg-white p-2" data-testid="zone-graph-tooltip">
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
