import { zonesGroupDefinitionSchema, type IZoneEquationEvaluator, type ZonesGroupDefinition } from '@quorvane/common';
import { describe, expect, it, vi } from 'vitest';
import { ZoneValuesOverScans, zoneEvaluatorFor } from '../../../design/visualisation/zoneValues';
import {
  FIXTURE_FAILING_SCAN,
  FIXTURE_FAILING_ZONE_NAME,
  FIXTURE_SESSION_ID,
  fixtureId,
  fixtureScanRefs,
  fixtureScans,
  fixtureZonesGroup,
} from './testing/sessionFixture';
import {
  buildZoneGraphRows,
  buildZoneGraphSeries,
  extendZoneGraphRows,
  ScanSessionZoneValueCache,
  ZoneValueResolver,
  zoneEvaluatorsFor,
  type UploadedScan,
} from './zoneValueCache';

const SESSION = FIXTURE_SESSION_ID;
const OTHER_SESSION = fixtureId(0xbad);
const key = { session_id: SESSION, zones_group_id: fixtureId(1), zone_id: fixtureId(2), scan_id: fixtureId(3) };

function uploaded(count: number, first = 0): UploadedScan[] {
  const refs = fixtureScanRefs(count, first);
  const matrices = fixtureScans(count, first);
  return refs.map((ref, i) => ({ ref, matrix: matrices[i] }));
}

/** Evaluators that count what they evaluate, by zone. */
function countingEvaluators(group: ZonesGroupDefinition) {
  const calls: string[] = [];
  const evaluators = zoneEvaluatorsFor(group);
  for (const [zone_id, evaluator] of evaluators) {
    const counted: IZoneEquationEvaluator = {
      evaluate: (matrix) => {
        calls.push(zone_id);
        return evaluator.evaluate(matrix);
      },
    };
    evaluators.set(zone_id, counted);
  }
  return { evaluators, calls };
}

describe('zone value cache', () => {
  it('keeps numbers per group, zone and scan and answers nothing for what it lacks', () => {
    const cache = new ScanSessionZoneValueCache(SESSION);
    expect(cache.get(key)).toBeUndefined();
    cache.store({ ...key, value: 12.5 });
    cache.store({ ...key, scan_id: fixtureId(4), value: 0 });
    expect(cache.get(key)).toBe(12.5);
    expect(cache.get({ ...key, scan_id: fixtureId(4) })).toBe(0);
    expect(cache.get({ ...key, zone_id: fixtureId(9) })).toBeUndefined();
    expect(cache.get({ ...key, zones_group_id: fixtureId(9) })).toBeUndefined();
    cache.store({ ...key, value: 13 });
    expect(cache.get(key)).toBe(13);
  });

  it.each<[string, (cache: ScanSessionZoneValueCache) => unknown, string]>([
    ['a lookup for another session', (cache) => cache.get({ ...key, session_id: OTHER_SESSION }), 'Attempting to use the cache for a different session!'],
    ['a record for another session', (cache) => cache.store({ ...key, session_id: OTHER_SESSION, value: 1 }), 'Attempting to store cache for a different session!'],
    ['a value that is not a number', (cache) => cache.store({ ...key, value: '1' as never }), 'Can only cache numerical scan evaluation results'],
  ])('refuses %s', (_, act, message) => {
    expect(() => act(new ScanSessionZoneValueCache(SESSION))).toThrow(message);
  });
});

describe('zone graph series', () => {
  const group = fixtureZonesGroup();

  it('uses a valid zones group', () => {
    expect(zonesGroupDefinitionSchema.safeParse(group).success).toBe(true);
  });

  it('draws one line per zone with one point per scan, and evaluates only a scan that arrives later', () => {
    const { evaluators, calls } = countingEvaluators(group);
    const resolver = new ZoneValueResolver(evaluators);
    const five = uploaded(5, 10);
    // Indices must match positions; the fixture numbers from 10, so renumber.
    five.forEach((scan, i) => (scan.ref = { ...scan.ref, scan_index: i }));
    const series = buildZoneGraphSeries(resolver, SESSION, group, five);
    expect(series.map((line) => line.name)).toEqual(group.zone_definitions.map((zone) => zone.zone_name));
    expect(series.every((line) => line.data.map((point) => point.scan_index).join() === '0,1,2,3,4')).toBe(true);
    expect(calls).toHaveLength(8 * 5);

    calls.length = 0;
    const six = [...five, { ...uploaded(1, 15)[0], ref: { ...uploaded(1, 15)[0].ref, scan_index: 5 } }];
    const again = buildZoneGraphSeries(resolver, SESSION, group, six);
    expect(calls).toHaveLength(8);
    expect(again[0].data[2].value).toBe(series[0].data[2].value);
    expect(again[0].data[5]).toMatchObject({ scan_index: 5, scan_number: 6, zone_index: 0, zones_group_id: group.zones_group_id });
  });

  it('builds the chart rows anew only for scans it has not seen', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { evaluators, calls } = countingEvaluators(group);
    const resolver = new ZoneValueResolver(evaluators);
    const first = buildZoneGraphRows(resolver, SESSION, group, uploaded(FIXTURE_FAILING_SCAN + 1));
    expect(calls).toHaveLength(8 * (FIXTURE_FAILING_SCAN + 1));
    expect(first[FIXTURE_FAILING_SCAN][group.zone_definitions[5].zone_id]).toBeNull();
    expect(first[0][group.zone_definitions[0].zone_id]).toEqual(expect.any(Number));
    calls.length = 0;
    const second = buildZoneGraphRows(resolver, SESSION, group, uploaded(FIXTURE_FAILING_SCAN + 2), first);
    expect(calls).toHaveLength(8);
    expect(second.slice(0, -1).every((row, i) => row === first[i])).toBe(true);
  });

  it('evaluates a newly chosen group on every scan once', () => {
    const other: ZonesGroupDefinition = { ...group, zones_group_id: fixtureId(0x777), zone_definitions: group.zone_definitions.slice(0, 2) };
    const { evaluators, calls } = countingEvaluators({ ...group, zone_definitions: [...group.zone_definitions] });
    const resolver = new ZoneValueResolver(evaluators);
    const scans = uploaded(4);
    buildZoneGraphSeries(resolver, SESSION, group, scans);
    calls.length = 0;
    buildZoneGraphSeries(resolver, SESSION, other, scans);
    expect(calls).toHaveLength(2 * 4);
    calls.length = 0;
    buildZoneGraphSeries(resolver, SESSION, other, scans);
    expect(calls).toHaveLength(0);
  });

  it('leaves only the failing value empty, once, and draws the rest', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { evaluators, calls } = countingEvaluators(group);
    const resolver = new ZoneValueResolver(evaluators);
    const scans = uploaded(FIXTURE_FAILING_SCAN + 2);
    const series = buildZoneGraphSeries(resolver, SESSION, group, scans);
    const failing = series.find((line) => line.name === FIXTURE_FAILING_ZONE_NAME)!;
    expect(failing.data.map((point) => point.value === null)).toEqual(scans.map((_, i) => i === FIXTURE_FAILING_SCAN));
    // Every other zone has a value on every scan, including the failing one.
    const others = series.filter((line) => line !== failing).flatMap((line) => line.data);
    expect(others.every((point) => typeof point.value === 'number')).toBe(true);
    calls.length = 0;
    buildZoneGraphSeries(resolver, SESSION, group, scans);
    expect(calls).toHaveLength(0);
  });

  it.each<[string, number]>([
    ['the scalar 0', 0],
    ['a scalar so near zero that the quotient overflows', 5e-324],
  ])('draws no value, on any scan, for a stored zone that divides by %s, and draws the other zones', (_, divisor) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const stored = fixtureZonesGroup();
    const zone_equation = {
      operator: '/' as const,
      id: fixtureId(0xd1),
      left: { type: 'pair_mean' as const, id: fixtureId(0xd2), front_index: 1, back_index: 1 },
      right: { type: 'scalar' as const, id: fixtureId(0xd3), value: divisor },
    };
    stored.zone_definitions.push({ zone_name: 'Zero Divisor', color: '#dd18ca', zone_id: fixtureId(0xd4), zone_equation });
    const scans = uploaded(3);
    const resolver = new ZoneValueResolver(zoneEvaluatorsFor(stored));
    const rows = buildZoneGraphRows(resolver, SESSION, stored, scans);
    expect(rows.map((row) => row[fixtureId(0xd4)])).toEqual([null, null, null]);
    expect(rows.every((row) => typeof row[stored.zone_definitions[0].zone_id] === 'number')).toBe(true);
    // The hover card reads N/A for a value the cache never took.
    expect(resolver.peek({ session_id: SESSION, zones_group_id: stored.zones_group_id, zone_id: fixtureId(0xd4), scan_id: scans[0].ref.scan_id })).toBeUndefined();
    // Histograms and heatmaps leave the scans out.
    expect(new ZoneValuesOverScans(zoneEvaluatorFor({ zone_equation })).valuesOf(scans.map((scan) => scan.matrix))).toEqual([null, null, null]);
  });

  it.each<[string, () => unknown, string]>([
    ['a zone without an evaluator', () => new ZoneValueResolver(new Map()).resolve(key, fixtureScans(1)[0]), `Zone equation evaluator is not set for zone ID: '${key.zone_id}'`],
    ['a missing value without a matrix', () => new ZoneValueResolver(zoneEvaluatorsFor(group)).resolve({ ...key, zone_id: group.zone_definitions[0].zone_id }), 'Failed to retrieve value from cache and matrix not provided to recalculate'],
  ])('refuses %s', (_, act, message) => {
    expect(act).toThrow(message);
  });

  it('refuses scans out of their order', () => {
    const scans = uploaded(2);
    scans.reverse();
    expect(() => buildZoneGraphSeries(new ZoneValueResolver(zoneEvaluatorsFor(group)), SESSION, group, scans)).toThrow(
      'Scan ref has scan_index which does not match array position',
    );
  });

  it('draws the built-in "Mean" group as the mean sample value of each scan', async () => {
    const { HARDCODED_ZONES_GROUPS, DataMatrix } = await import('@quorvane/common');
    const mean = HARDCODED_ZONES_GROUPS[0];
    const scans = uploaded(3);
    const [line] = buildZoneGraphSeries(new ZoneValueResolver(zoneEvaluatorsFor(mean)), SESSION, mean, scans);
    expect(line).toMatchObject({ name: 'Mean', color: '#00F' });
    expect(line.data.map((point) => point.value)).toEqual(scans.map(({ matrix }) => new DataMatrix(matrix).mean()));
  });

  it('evaluates a long session a slice at a time, keeping what earlier slices built', () => {
    const { evaluators, calls } = countingEvaluators(group);
    // Time passes only while equations are evaluated (1 ms each): a slice
    // that read the clock without evaluating in between would never end.
    let clock = 0;
    for (const [zone_id, evaluator] of evaluators) {
      evaluators.set(zone_id, { evaluate: (matrix) => ((clock += 1), evaluator.evaluate(matrix)) });
    }
    const resolver = new ZoneValueResolver(evaluators);
    const scans = uploaded(40);
    const now = () => clock;
    // A 20 ms budget: rows of 8 ms each until the budget is spent, the last one overrunning it.
    let rows = extendZoneGraphRows(resolver, SESSION, group, scans, [], 20, now);
    const firstSlice = rows.length;
    expect(firstSlice).toBe(3);
    expect(calls).toHaveLength(8 * firstSlice);
    const slices = [rows.length];
    while (rows.length < scans.length) {
      const before = rows;
      rows = extendZoneGraphRows(resolver, SESSION, group, scans, rows, 20, now);
      // Rows built by earlier slices are the same objects: nothing is evaluated twice.
      expect(rows.slice(0, before.length)).toEqual(before);
      expect(rows[before.length - 1]).toBe(before[before.length - 1]);
      slices.push(rows.length);
    }
    expect(slices.length).toBeGreaterThan(3);
    expect(calls).toHaveLength(8 * 40);
    expect(rows).toEqual(buildZoneGraphRows(new ZoneValueResolver(zoneEvaluatorsFor(group)), SESSION, group, scans));
    // However short the budget, every call makes progress.
    expect(extendZoneGraphRows(resolver, SESSION, group, uploaded(41), rows, 0, () => 0)).toHaveLength(41);
  });
});
