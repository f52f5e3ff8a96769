import type { DataMatrix, IZoneEquationEvaluator, SerializedDataMatrix, ZonesGroupDefinition } from '@quorvane/common';
import { evaluateZone, zoneEvaluatorFor } from '../../../design/visualisation/zoneValues';
import type { ScanSessionManagerScanRef } from '../scanSessionManagerSlice';

export interface CacheRetrieveAction {
  session_id: string;
  zones_group_id: string;
  zone_id: string;
  scan_id: string;
}

export interface CacheStoreAction extends CacheRetrieveAction {
  value: number;
}

/** Zone values of one session: zones group id -> zone id -> scan id -> value. Nothing is ever removed. */
export class ScanSessionZoneValueCache {
  readonly session_id: string;
  private readonly groups = new Map<string, Map<string, Map<string, number>>>();

  constructor(session_id: string) {
    this.session_id = session_id;
  }

  get(key: CacheRetrieveAction): number | undefined {
    if (key.session_id !== this.session_id) throw new Error('Attempting to use the cache for a different session!');
    const value = this.groups.get(key.zones_group_id)?.get(key.zone_id)?.get(key.scan_id);
    return typeof value === 'number' ? value : undefined;
  }

  store(record: CacheStoreAction): void {
    if (record.session_id !== this.session_id) throw new Error('Attempting to store cache for a different session!');
    let zones = this.groups.get(record.zones_group_id);
    if (!zones) this.groups.set(record.zones_group_id, (zones = new Map()));
    let scans = zones.get(record.zone_id);
    if (!scans) zones.set(record.zone_id, (scans = new Map()));
    if (typeof record.value !== 'number') throw new Error('Can only cache numerical scan evaluation results');
    scans.set(record.scan_id, record.value);
  }
}

export type ZoneEvaluators = Map<string, IZoneEquationEvaluator>;

export function zoneEvaluatorsFor(group: ZonesGroupDefinition): ZoneEvaluators {
  return new Map(group.zone_definitions.map((zone) => [zone.zone_id, zoneEvaluatorFor(zone)]));
}

/**
 * One chart's values: the cache of the session plus the evaluators of its group.
 * A value that cannot be computed is remembered as failed, so a scan whose
 * equation divides by zero is evaluated once, not on every redraw.
 */
export class ZoneValueResolver {
  private cache?: ScanSessionZoneValueCache;
  private readonly failed = new Set<string>();

  constructor(private readonly evaluators: ZoneEvaluators) {}

  private cacheFor(session_id: string): ScanSessionZoneValueCache {
    if (!this.cache || this.cache.session_id !== session_id) {
      this.cache = new ScanSessionZoneValueCache(session_id);
      this.failed.clear();
    }
    return this.cache;
  }

  /** The cached value only: what the tooltip reads, never evaluating. */
  peek(key: CacheRetrieveAction): number | undefined {
    if (!this.cache || this.cache.session_id !== key.session_id) return undefined;
    return this.cache.get(key);
  }

  resolve(key: CacheRetrieveAction, matrix?: SerializedDataMatrix | DataMatrix): number {
    const cache = this.cacheFor(key.session_id);
    const cached = cache.get(key);
    if (cached !== undefined) return cached;
    const failureKey = `${key.zones_group_id}/${key.zone_id}/${key.scan_id}`;
    if (this.failed.has(failureKey)) throw new Error('Failed to evaluate zone equation using data matrix values');
    const evaluator = this.evaluators.get(key.zone_id);
    if (!evaluator) throw new Error(`Zone equation evaluator is not set for zone ID: '${key.zone_id}'`);
    if (!matrix) throw new Error('Failed to retrieve value from cache and matrix not provided to recalculate');
    let value: number;
    try {
      value = evaluateZone(evaluator, matrix);
    } catch (error) {
      console.error(error);
      this.failed.add(failureKey);
      throw new Error('Failed to evaluate zone equation using data matrix values');
    }
    try {
      cache.store({ ...key, value });
    } catch (error) {
      console.error(error);
      throw new Error('Failed to store calculated value into zones data cache!');
    }
    return value;
  }
}

export interface ZoneGraphPoint {
  time: number;
  scan_index: number;
  scan_number: number;
  /** null where the zone's equation cannot be computed on that scan: the line shows a gap. */
  value: number | null;
  zones_group_id: string;
  zone_id: string;
  zone_index: number;
}

export interface ZoneGraphSeries {
  zone_id: string;
  name: string;
  data: ZoneGraphPoint[];
  color: string;
}

export interface UploadedScan {
  ref: ScanSessionManagerScanRef;
  matrix: SerializedDataMatrix;
}

/** One line per zone in the group's order, one point per uploaded scan in upload order. */
export function buildZoneGraphSeries(
  resolver: ZoneValueResolver,
  session_id: string,
  group: ZonesGroupDefinition,
  scans: readonly UploadedScan[],
): ZoneGraphSeries[] {
  scans.forEach(({ ref }, position) => {
    if (ref.scan_index !== position) throw new Error('Scan ref has scan_index which does not match array position');
  });
  return group.zone_definitions.map((zone, zone_index) => ({
    zone_id: zone.zone_id,
    name: zone.zone_name,
    color: zone.color,
    data: scans.map(({ ref, matrix }) => {
      const key = { session_id, zones_group_id: group.zones_group_id, zone_id: zone.zone_id, scan_id: ref.scan_id };
      let value: number | null;
      try {
        value = resolver.resolve(key, matrix);
      } catch {
        // The one value stays empty; the rest of the line and the other zones are drawn.
        value = null;
      }
      return {
        time: ref.scan_finish_time,
        scan_index: ref.scan_index,
        scan_number: ref.scan_index + 1,
        value,
        zones_group_id: group.zones_group_id,
        zone_id: zone.zone_id,
        zone_index,
      };
    }),
  }));
}

/** One row per scan for the chart: the scan's index and each zone's value under the zone's id. */
export type ZoneGraphRow = { scan_index: number; scan_id: string } & Record<string, number | string | null>;

/**
 * The chart's rows, reusing the rows of `previous` for scans it already
 * holds in the same place: a new upload builds one row, not one per scan.
 */
export function buildZoneGraphRows(
  resolver: ZoneValueResolver,
  session_id: string,
  group: ZonesGroupDefinition,
  scans: readonly UploadedScan[],
  previous: readonly ZoneGraphRow[] = [],
): ZoneGraphRow[] {
  return scans.map((scan, position) => {
    const kept = previous[position];
    if (kept && kept.scan_id === scan.ref.scan_id && scan.ref.scan_index === position) return kept;
    return zoneGraphRow(resolver, session_id, group, scan, position);
  });
}

function zoneGraphRow(resolver: ZoneValueResolver, session_id: string, group: ZonesGroupDefinition, { ref, matrix }: UploadedScan, position: number): ZoneGraphRow {
  if (ref.scan_index !== position) throw new Error('Scan ref has scan_index which does not match array position');
  const row: ZoneGraphRow = { scan_index: ref.scan_index, scan_id: ref.scan_id };
  for (const zone of group.zone_definitions) {
    const key = { session_id, zones_group_id: group.zones_group_id, zone_id: zone.zone_id, scan_id: ref.scan_id };
    try {
      row[zone.zone_id] = resolver.resolve(key, matrix);
    } catch {
      row[zone.zone_id] = null;
    }
  }
  return row;
}

/**
 * The chart's rows as far as `budgetMs` of evaluation allows: the rows of
 * `previous` that still stand in place are kept, and new rows are evaluated
 * one after another until the time is spent (at least one). The caller asks
 * again for the rest, so a long session's first evaluation is spread over
 * many short tasks.
 */
export function extendZoneGraphRows(
  resolver: ZoneValueResolver,
  session_id: string,
  group: ZonesGroupDefinition,
  scans: readonly UploadedScan[],
  previous: readonly ZoneGraphRow[],
  budgetMs: number,
  now: () => number = () => performance.now(),
): ZoneGraphRow[] {
  let kept = 0;
  while (kept < previous.length && kept < scans.length && previous[kept]!.scan_id === scans[kept]!.ref.scan_id && previous[kept]!.scan_index === kept) kept++;
  const rows = previous.slice(0, kept);
  if (rows.length >= scans.length) return rows;
  const deadline = now() + budgetMs;
  do {
    rows.push(zoneGraphRow(resolver, session_id, group, scans[rows.length]!, rows.length));
  } while (rows.length < scans.length && now() < deadline);
  return rows;
}
