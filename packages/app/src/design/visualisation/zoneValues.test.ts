import { describe, expect, it, vi } from 'vitest';
import {
  FIXTURE_FAILING_SCAN,
  FIXTURE_FAILING_ZONE_NAME,
  fixtureScans,
  fixtureZonesGroup,
} from '../../features/scan_session/analysis/testing/sessionFixture';
import { zoneEvaluatorFor, ZoneValuesOverScans } from './zoneValues';

describe('zone values over scans', () => {
  it('leaves the failing scan empty and evaluates each scan once for the evaluator\'s life', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const zone = fixtureZonesGroup().zone_definitions.find((candidate) => candidate.zone_name === FIXTURE_FAILING_ZONE_NAME)!;
    const evaluator = zoneEvaluatorFor(zone);
    const evaluate = vi.spyOn(evaluator, 'evaluate');
    const values = new ZoneValuesOverScans(evaluator);
    const scans = fixtureScans(FIXTURE_FAILING_SCAN + 2);
    const first = values.valuesOf(scans);
    expect(first.map((value) => value === null)).toEqual(scans.map((_, i) => i === FIXTURE_FAILING_SCAN));
    expect(evaluate).toHaveBeenCalledTimes(scans.length);
    const more = [...scans, ...fixtureScans(1, scans.length)];
    expect(values.valuesOf(more).slice(0, -1)).toEqual(first);
    expect(evaluate).toHaveBeenCalledTimes(scans.length + 1);
  });
});
