import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DataMatrix,
  isPlainZoneEquation,
  ZoneEquation,
  ZoneEquationEvaluator,
  zoneEquationSchema,
  type IZoneEquation,
  type IZoneVariable,
  type ZoneArithmeticOperatorBuildingBlock,
} from '../index';
import { makeScan } from '../test/fixtures';
import { propertyRuns, propertyTimeout } from '../test/properties';

// Random trees, scans and edit sequences, checked against a plain model of
// what the equations mean. Runs are few by default; QUORVANE_PROPERTY_RUNS
// raises them for a long run.

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

type Operator = ZoneArithmeticOperatorBuildingBlock['operator'];
type Shape =
  | { kind: 'variable'; variable: Omit<IZoneVariable, 'id'> }
  | { kind: 'block'; operator: Operator; left: Shape; right: Shape };

const index7 = fc.integer({ min: 0, max: 6 });
// Zeros and small whole numbers often, so that divisions by zero happen.
const scalarValue = fc.oneof(
  fc.constantFrom(0, -0, 1, -1, 2),
  fc.double({ noNaN: true, noDefaultInfinity: true }),
);
const variableShape: fc.Arbitrary<Omit<IZoneVariable, 'id'>> = fc.oneof(
  fc.record({ type: fc.constant('pair_sample' as const), front_index: index7, back_index: index7, sample_index: fc.integer({ min: 0, max: 4 }) }),
  fc.record({ type: fc.constant('pair_mean' as const), front_index: index7, back_index: index7 }),
  fc.record({ type: fc.constant('front_electrodes_mean' as const), front_index: index7 }),
  fc.record({ type: fc.constant('back_electrodes_mean' as const), back_index: index7 }),
  fc.record({ type: fc.constant('scalar' as const), value: scalarValue }),
);
const { shape } = fc.letrec<{ shape: Shape }>((tie) => ({
  shape: fc.oneof(
    { depthSize: 'small', withCrossShrink: true },
    variableShape.map((variable): Shape => ({ kind: 'variable', variable })),
    fc.record({
      kind: fc.constant('block' as const),
      operator: fc.constantFrom<Operator>('+', '-', '*', '/'),
      left: tie('shape'),
      right: tie('shape'),
    }),
  ),
}));

/** Gives every node of a shape its own id, in tree order. */
function withIds(root: Shape, firstId = 1): IZoneEquation {
  let next = firstId;
  const id = () => `00000000-0000-4000-8000-${(next++).toString(16).padStart(12, '0')}`;
  const build = (node: Shape): IZoneEquation =>
    node.kind === 'variable'
      ? ({ ...node.variable, id: id() } as IZoneVariable)
      : { operator: node.operator, id: id(), left: build(node.left), right: build(node.right) };
  return build(root);
}
const tree = shape.map((s) => withIds(s));

const sampleValue = fc.oneof(
  fc.constant(0),
  fc.integer({ min: 0, max: 65_535 }),
  fc.double({ min: -1e6, max: 1e6, noNaN: true }),
);
const scan = fc
  .array(sampleValue, { minLength: 245, maxLength: 245 })
  .map((values) => makeScan((f, b, s) => values[f * 35 + b * 5 + s]));

type Outcome = { value: number } | { error: string };

/** What an equation means, written out plainly: pair means summed in sample order. */
function model(equation: IZoneEquation, matrix: ReturnType<typeof makeScan>['matrix']): number {
  const mean = (f: number, b: number) => {
    let sum = 0;
    for (const sample of matrix[f][b]) sum += sample.sample_value;
    return sum / matrix[f][b].length;
  };
  const value = (node: IZoneEquation): number => {
    if (!('operator' in node)) {
      switch (node.type) {
        case 'pair_sample':
          return matrix[node.front_index][node.back_index][node.sample_index].sample_value;
        case 'pair_mean':
          return mean(node.front_index, node.back_index);
        case 'front_electrodes_mean': {
          let sum = 0;
          for (let b = 0; b < 7; b++) sum += mean(node.front_index, b);
          return sum / 7;
        }
        case 'back_electrodes_mean': {
          let sum = 0;
          for (let f = 0; f < 7; f++) sum += mean(f, node.back_index);
          return sum / 7;
        }
        case 'scalar':
          return node.value;
      }
    }
    const left = value(node.left);
    const right = value(node.right);
    switch (node.operator) {
      case '+':
        return left + right;
      case '-':
        return left - right;
      case '*':
        return left * right;
      case '/':
        if (right === 0) throw new Error('division by zero');
        return left / right;
    }
  };
  return value(equation);
}

function outcome(run: () => number): Outcome {
  try {
    return { value: run() };
  } catch (error) {
    return { error: (error as Error).message };
  }
}

const EVALUATE_FAILURE = '[ZoneEquationEvaluator] Failed to evaluate zone equation arithmetic tree';

function expected(equation: IZoneEquation, serialized: ReturnType<typeof makeScan>): Outcome {
  const result = outcome(() => model(equation, serialized.matrix));
  return 'error' in result ? { error: EVALUATE_FAILURE } : result;
}

/** Ids of every node, in tree order. */
function idsOf(node: IZoneEquation): string[] {
  return 'operator' in node ? [node.id, ...idsOf(node.left), ...idsOf(node.right)] : [node.id];
}

/** Scalar values in tree order, with -0 read as 0 as JSON text reads it. */
function skeletonValues(node: IZoneEquation): number[] {
  if ('operator' in node) return [...skeletonValues(node.left), ...skeletonValues(node.right)];
  return node.type === 'scalar' ? [node.value + 0] : [];
}

/** The tree without block ids, which edits make afresh. */
function skeleton(node: IZoneEquation): unknown {
  return 'operator' in node
    ? { operator: node.operator, left: skeleton(node.left), right: skeleton(node.right) }
    : node;
}

describe('zone equations under random trees and scans', () => {
  it('survive a trip through JSON text and the schema unchanged', () => {
    fc.assert(
      fc.property(tree, (equation) => {
        const text = JSON.stringify(equation);
        const parsed = zoneEquationSchema.parse(JSON.parse(text));
        // Every field kept (key order aside); -0 comes back as 0, which equals it.
        expect(parsed).toEqual(JSON.parse(text));
        expect(skeletonValues(parsed)).toEqual(skeletonValues(equation));
        expect(ZoneEquation.isValidSerializedEquation(parsed)).toBe(true);
      }),
      { numRuns: propertyRuns(200) },
    );
  }, propertyTimeout(30_000));

  it('pass the quick check exactly when the schema takes them as they are, and read alike either way', () => {
    // One node of the tree changed in one of the ways a quick check could miss.
    const damage = fc.constantFrom<[string, (node: Record<string, unknown>) => void]>(
      ['none', () => undefined],
      ['an extra field', (node) => (node.note = 'x')],
      ['a field undefined', (node) => (node.id = undefined)],
      ['an id not of the uuid form', (node) => (node.id = 'not-an-id')],
      ['an index past the electrodes', (node) => ('front_index' in node ? (node.front_index = 7) : (node.operator = '%'))],
      ['a fractional index', (node) => ('back_index' in node ? (node.back_index = 1.5) : (node.left = null))],
      ['a scalar that is not finite', (node) => ('value' in node ? (node.value = Infinity) : (node.right = 'mean'))],
      ['an unknown type', (node) => ('type' in node ? (node.type = 'median') : delete node.right)],
      ['a node of no prototype', (node) => Object.setPrototypeOf(node, null)],
    );
    fc.assert(
      fc.property(tree, fc.nat(), damage, (equation, pick, [what, change]) => {
        const nodes: Record<string, unknown>[] = [];
        const copy = JSON.parse(JSON.stringify(equation)) as Record<string, unknown>;
        const walk = (node: Record<string, unknown>) => {
          nodes.push(node);
          if ('left' in node) walk(node.left as Record<string, unknown>);
          if ('right' in node) walk(node.right as Record<string, unknown>);
        };
        walk(copy);
        change(nodes[pick % nodes.length]!);
        const parsed = zoneEquationSchema.safeParse(copy);
        // A tree as the editor makes it takes the quick road.
        if (what === 'none') expect(isPlainZoneEquation(copy)).toBe(true);
        if (isPlainZoneEquation(copy)) {
          expect(parsed.success).toBe(true);
          expect(parsed.data).toEqual(copy);
          expect(parsed.data).not.toBe(copy);
        }
      }),
      { numRuns: propertyRuns(300) },
    );
  }, propertyTimeout(30_000));

  it('evaluate to what the equation means, on both evaluation paths, failing only on a zero divisor', () => {
    fc.assert(
      fc.property(tree, scan, (equation, serialized) => {
        const want = expected(equation, serialized);
        const matrix = new DataMatrix(serialized);
        expect(outcome(() => new ZoneEquationEvaluator(equation).evaluate(matrix))).toEqual(want);
        expect(outcome(() => new ZoneEquationEvaluator(equation, true).evaluate(serialized))).toEqual(want);
      }),
      { numRuns: propertyRuns(150) },
    );
  }, propertyTimeout(30_000));

  it('stay valid, evaluate as the model and never go stale through any sequence of edits', () => {
    type Edit = { op: 'add' | 'subtract' | 'multiply' | 'divide' | 'replace' | 'delete'; target: number; with: Shape };
    const edit = fc.record({
      op: fc.constantFrom<Edit['op']>('add', 'subtract', 'multiply', 'divide', 'replace', 'delete'),
      target: fc.nat(),
      with: shape,
    });
    fc.assert(
      fc.property(tree, fc.array(edit, { maxLength: 8 }), scan, (start, edits, serialized) => {
        const equation = new ZoneEquation(structuredClone(start));
        // One evaluator kept across the edits, as a zone graph keeps it.
        const kept = new ZoneEquationEvaluator(equation);
        let model_tree = structuredClone(start);
        let nextId = 10_000;
        for (const step of edits) {
          const ids = idsOf(equation.root);
          const target = ids[step.target % ids.length];
          const right = withIds(step.with, nextId);
          nextId += 1_000;
          const isRoot = target === equation.root.id;
          const before = outcome(() => {
            applyEdit(equation, step.op, target, right);
            return 0;
          });
          model_tree = modelEdit(model_tree, step.op, target, right, isRoot, before);
          expect(zoneEquationSchema.safeParse(equation.root).success).toBe(true);
          const after = idsOf(equation.root);
          expect(new Set(after).size).toBe(after.length);
          expect(skeleton(equation.root)).toEqual(skeleton(model_tree));
          model_tree = adoptNewIds(model_tree, equation.root);
          const want = expected(model_tree, serialized);
          expect(outcome(() => kept.evaluate(serialized))).toEqual(want);
        }
      }),
      { numRuns: propertyRuns(60) },
    );
  }, propertyTimeout(60_000));
});

/** The model's new blocks take the ids the editor gave them, so later edits can aim at them. */
function adoptNewIds(model_node: IZoneEquation, real: IZoneEquation): IZoneEquation {
  if (!('operator' in model_node) || !('operator' in real)) return model_node;
  return {
    ...model_node,
    id: model_node.id === 'new' ? real.id : model_node.id,
    left: adoptNewIds(model_node.left, real.left),
    right: adoptNewIds(model_node.right, real.right),
  };
}

function applyEdit(equation: ZoneEquation, op: string, target: string, right: IZoneEquation): void {
  switch (op) {
    case 'add':
      return equation.addTo(target, right);
    case 'subtract':
      return equation.subtractFrom(target, right);
    case 'multiply':
      return equation.multiplyBy(target, right);
    case 'divide':
      return equation.divideBy(target, right);
    case 'replace':
      return equation.replace(target, right);
    default:
      return equation.delete(target);
  }
}

const OPERATORS: Record<string, Operator> = { add: '+', subtract: '-', multiply: '*', divide: '/' };

/**
 * The same edit on a plain tree, rebuilt rather than changed in place. The
 * refusals the editor must make are checked here too: the root cannot be
 * deleted, and a scalar zero cannot become a divisor.
 */
function modelEdit(
  tree: IZoneEquation,
  op: string,
  target: string,
  right: IZoneEquation,
  isRoot: boolean,
  result: Outcome,
): IZoneEquation {
  const refuse = (message: string) => {
    expect(result).toEqual({ error: message });
    return tree;
  };
  if (op === 'delete' && isRoot) return refuse('Cannot delete root of equation; try replacing instead');
  if (op === 'divide' && !('operator' in right) && right.type === 'scalar' && right.value === 0) {
    return refuse('Cannot divide by a scalar of zero');
  }
  expect(result).toEqual({ value: 0 });
  const map = (node: IZoneEquation): IZoneEquation => {
    if (node.id === target) {
      if (op === 'replace') return right;
      if (op !== 'delete') return { operator: OPERATORS[op], id: 'new', left: node, right };
    }
    if (!('operator' in node)) return node;
    if (op === 'delete' && node.left.id === target) return node.right;
    if (op === 'delete' && node.right.id === target) return node.left;
    return { ...node, left: map(node.left), right: map(node.right) };
  };
  return map(tree);
}
