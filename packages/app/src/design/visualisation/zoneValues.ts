import {
  HardcodedZoneEquationEvaluator,
  ZoneEquationEvaluator,
  type IZoneEquationEvaluator,
  type SerializedDataMatrix,
  type ZoneDefinition,
} from '@quorvane/common';
import { useMemo } from 'react';

/** The built-in statistic for a hard-coded zone, the equation tree otherwise. */
export function zoneEvaluatorFor(zone: Pick<ZoneDefinition, 'hardcoded' | 'zone_equation'>): IZoneEquationEvaluator {
  return zone.hardcoded === true
    ? new HardcodedZoneEquationEvaluator(zone.zone_equation as string)
    : new ZoneEquationEvaluator(zone.zone_equation as Exclude<ZoneDefinition['zone_equation'], string>);
}

/**
 * The zone's value on one scan. A division whose divisor is nearly zero
 * (a stored 5e-324, or a pair that reads almost nothing) gives Infinity, and
 * Infinity - Infinity gives NaN: neither is a value to draw, so each fails as
 * a division by exactly zero does, and the scan shows no value for the zone.
 */
export function evaluateZone(evaluator: IZoneEquationEvaluator, matrix: Parameters<IZoneEquationEvaluator['evaluate']>[0]): number {
  const value = evaluator.evaluate(matrix);
  if (!Number.isFinite(value)) throw new Error(`Zone equation gave ${value}, no finite value`);
  return value;
}

/**
 * A zone's value on each scan, or null where its equation cannot be computed
 * (a division by zero on that scan): one bad scan leaves one gap, never the
 * whole drawing. Values are remembered per scan object for the evaluator's
 * life, so a new upload costs one evaluation, not one per scan of the session.
 */
export class ZoneValuesOverScans {
  private readonly memo = new WeakMap<object, number | null>();

  constructor(private readonly evaluator: IZoneEquationEvaluator) {}

  valueOf(matrix: SerializedDataMatrix): number | null {
    if (this.memo.has(matrix)) return this.memo.get(matrix)!;
    let value: number | null;
    try {
      value = evaluateZone(this.evaluator, matrix);
    } catch (error) {
      console.error(error);
      value = null;
    }
    this.memo.set(matrix, value);
    return value;
  }

  valuesOf(matrices: readonly SerializedDataMatrix[]): (number | null)[] {
    return matrices.map((matrix) => this.valueOf(matrix));
  }
}

/** The zone's values over the scans; rebuilt when the zone's equation or its hard-coded mark changes. */
export function useZoneValues(
  zone: Pick<ZoneDefinition, 'hardcoded' | 'zone_equation'>,
  matrices: readonly SerializedDataMatrix[],
): (number | null)[] {
  const equationKey = JSON.stringify(zone.zone_equation);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const values = useMemo(() => new ZoneValuesOverScans(zoneEvaluatorFor(zone)), [equationKey, zone.hardcoded]);
  return useMemo(() => values.valuesOf(matrices), [values, matrices]);
}
