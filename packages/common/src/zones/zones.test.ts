import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import {
  DataMatrix,
  HARDCODED_ZONES_GROUPS,
  HardcodedZoneEquationEvaluator,
  isHardcodedZonesGroup,
  isHardcodedZonesGroupId,
  rgb_to_hex,
  withHardcodedZoneEquationGroups,
  Zone,
  ZoneEquation,
  ZoneEquationEvaluator,
  zoneArithmeticOperatorBuildingBlockSchema,
  zoneEquationDepth,
  zoneEquationSchema,
  zoneNameSchema,
  zonesGraphColorPalette,
  zonesGroupDefinitionSchema,
  zoneVariableSchema,
  type IZoneEquation,
  type IZoneVariable,
  type ZoneArithmeticOperatorBuildingBlock,
} from '../index';
import { ID_A, ID_B, ID_C, ID_D, issuesOf, makeScan, messagesOf } from '../test/fixtures';

let errors: MockInstance<typeof console.error>;
beforeEach(() => {
  errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

let nextId = 0;
/** Distinct, valid ids for nodes built in a test. */
function freshId(): string {
  nextId += 1;
  return `00000000-0000-4000-8000-${nextId.toString(16).padStart(12, '0')}`;
}
const pairMean = (front_index: number, back_index: number, id = freshId()): IZoneVariable => ({ type: 'pair_mean', id, front_index, back_index });
const scalar = (value: number, id = freshId()): IZoneVariable => ({ type: 'scalar', id, value });
const block = (operator: ZoneArithmeticOperatorBuildingBlock['operator'], left: IZoneEquation, right: IZoneEquation, id = freshId()): ZoneArithmeticOperatorBuildingBlock => ({ operator, id, left, right });

const GENERATE = '[ZoneEquationEvaluator] Failed to generate zone equation arithmetic tree';
const EVALUATE = '[ZoneEquationEvaluator] Failed to evaluate zone equation arithmetic tree';

/** A scan in which pair (f, b) has the mean f * 7 + b + 1 and a spread of ±2 around it. */
const scan = makeScan((f, b, s) => f * 7 + b + 1 + (s - 2));

describe.each([false, true])('ZoneEquationEvaluator (debug %s)', (debug) => {
  it.each<[string, IZoneEquation, number]>([
    ['pair mean F2/B5', pairMean(2, 5), 20],
    ['pair sample F0/B0/#4', { type: 'pair_sample', id: freshId(), front_index: 0, back_index: 0, sample_index: 4 }, 3],
    ['front electrodes mean F0 (pair means 1..7)', { type: 'front_electrodes_mean', id: freshId(), front_index: 0 }, 4],
    ['back electrodes mean B0', { type: 'back_electrodes_mean', id: freshId(), back_index: 0 }, 22],
    ['scalar', scalar(2.5), 2.5],
    ['(F0/B0 + F0/B1) * 2', block('*', block('+', pairMean(0, 0), pairMean(0, 1)), scalar(2)), 6],
    ['F6/B6 / 7 - 1', block('-', block('/', pairMean(6, 6), scalar(7)), scalar(1)), 6],
  ])('%s', (_, tree, expected) => {
    const evaluator = new ZoneEquationEvaluator(tree, debug);
    expect(evaluator.evaluate(new DataMatrix(scan))).toBeCloseTo(expected, 12);
    expect(evaluator.evaluate(scan)).toBeCloseTo(expected, 12);
  });

  it('division by a zero pair mean fails as an evaluation failure naming the innermost block', () => {
    const zeros = makeScan(() => 0);
    const inner = block('/', scalar(1), pairMean(3, 3));
    const evaluator = new ZoneEquationEvaluator(block('+', scalar(1), inner), debug);
    expect(() => evaluator.evaluate(zeros)).toThrow(new Error(EVALUATE));
    const logged = errors.mock.calls.map((call) => String(call[0]));
    expect(logged).toContain('Error: Division by zero');
    expect(logged).toContain(`Error: Error evaluating arithmetic tree at arithmetic block ID: ${inner.id}`);
  });

  it.each<[string, IZoneEquation, Partial<Parameters<typeof makeScan>[1]>]>([
    ['a pair outside a smaller scan', pairMean(5, 0), { num_front_leads: 3, num_back_leads: 3 }],
    ['a sample beyond the pair', { type: 'pair_sample', id: freshId(), front_index: 0, back_index: 0, sample_index: 4 }, { num_samples_per_pair: 3 }],
    ['an electrode mean over fewer than seven leads', { type: 'front_electrodes_mean', id: freshId(), front_index: 0 }, { num_back_leads: 6 }],
    ['an unknown variable type', { type: 'pair_median', id: freshId() } as never, {}],
    ['a block with an unknown operator', block('^' as never, scalar(1), scalar(2)), {}],
  ])('%s fails while substituting', (_, tree, dimensions) => {
    // Substitution failures win over a division by zero further on.
    const evaluator = new ZoneEquationEvaluator(block('/', tree, scalar(0)), debug);
    expect(() => evaluator.evaluate(makeScan(undefined, dimensions))).toThrow(new Error(GENERATE));
  });

  it('a scan that fails its check gives the data-matrix message', () => {
    const broken = makeScan();
    broken.matrix.pop();
    expect(() => new ZoneEquationEvaluator(scalar(1), debug).evaluate(broken)).toThrow(
      new Error('Failed to parse data matrix from serialized data matrix data!'),
    );
  });
});

describe('evaluation trees', () => {
  const evaluator = new ZoneEquationEvaluator(scalar(1));

  it('substitutes every variable and keeps block ids', () => {
    const tree = block('+', pairMean(0, 0), scalar(4), ID_A);
    expect(new ZoneEquationEvaluator(tree).createArithmeticEvaluationTree(new DataMatrix(scan))).toEqual({
      id: ID_A,
      operator: '+',
      left: 1,
      right: 4,
    });
  });

  it.each([
    ['a bad operator', { operator: '%', id: ID_A, left: 1, right: 2 }, 'Invalid arithmetic operator in evaluation tree'],
    ['a text leaf', { operator: '+', id: ID_A, left: '1', right: 2 }, 'Expected evaluation tree to be an object'],
    ['a null leaf', { operator: '+', id: ID_A, left: null, right: 2 }, 'Expected evaluation tree to be an object'],
    ['division by zero deep inside', { operator: '+', id: ID_A, left: 1, right: { operator: '/', id: ID_B, left: 1, right: 0 } }, `Error evaluating arithmetic tree at arithmetic block ID: ${ID_B}`],
  ])('%s', (_, tree, message) => {
    expect(() => evaluator.evaluateArithmeticTree(tree as never)).toThrow(new Error(message));
  });

  it('the substitution step refuses missing inputs', () => {
    expect(() => ZoneEquationEvaluator.substituteVariable(undefined as never, new DataMatrix(scan))).toThrow(
      '[ZoneEquationEvaluator] substituteVariable received undefined inputs',
    );
  });

  it('sees edits made through the equation after it has evaluated once', () => {
    const equation = new ZoneEquation(pairMean(0, 0, ID_A));
    const evaluator = new ZoneEquationEvaluator(equation);
    const matrix = new DataMatrix(scan);
    expect(evaluator.evaluate(matrix)).toBe(1);
    equation.addTo(ID_A, scalar(10));
    expect(evaluator.evaluate(matrix)).toBe(11);
    equation.replace(ID_A, pairMean(1, 0, ID_A));
    expect(evaluator.evaluate(matrix)).toBe(18);
  });
});

describe('hard-coded equations', () => {
  it('give the scan mean and population standard deviation', () => {
    const values = makeScan();
    expect(new HardcodedZoneEquationEvaluator('mean').evaluate(values)).toBe(122);
    expect(new HardcodedZoneEquationEvaluator('std_dev').evaluate(new DataMatrix(values))).toBeCloseTo(Math.sqrt(5002), 12);
  });

  it('refuse other ids', () => {
    expect(() => new HardcodedZoneEquationEvaluator('median')).toThrow(new Error('Invalid ID for hardcoded zone equation!'));
  });
});

describe('ZoneEquation edits', () => {
  /** ((a + b) * c) - d, with known ids for every node. */
  function sample() {
    const a = pairMean(0, 0, ID_A);
    const b = pairMean(0, 1, ID_B);
    const c = scalar(3, ID_C);
    const d = scalar(1, ID_D);
    const sum = block('+', a, b, 'aaaaaaaa-0000-4000-8000-000000000001');
    const product = block('*', sum, c, 'aaaaaaaa-0000-4000-8000-000000000002');
    const root = block('-', product, d, 'aaaaaaaa-0000-4000-8000-000000000003');
    return { equation: new ZoneEquation(root), a, b, c, d, sum, product, root };
  }

  it('addTo at the root wraps the whole equation', () => {
    const variable = pairMean(1, 1, ID_A);
    const equation = new ZoneEquation(variable);
    equation.addTo(ID_A, scalar(2, ID_B));
    expect(equation.root).toMatchObject({ operator: '+', left: variable, right: { id: ID_B } });
    expect(Object.keys(equation.root)).toEqual(['operator', 'left', 'right', 'id']);
  });

  it('operations on an inner node replace it by a new block', () => {
    const { equation, c } = sample();
    const e = scalar(5);
    equation.divideBy(ID_C, e);
    expect(equation.findParent(e.id)).toMatchObject({ operator: '/', left: c, right: e });
    expect(new ZoneEquationEvaluator(equation).evaluate(scan)).toBeCloseTo((1 + 2) * (3 / 5) - 1, 12);
  });

  it('delete of a child of the root leaves its sibling as the root', () => {
    const { equation, product } = sample();
    equation.delete(ID_D);
    expect(equation.root).toBe(product);
  });

  it('delete below the root puts the sibling in place of the parent, through the grandparent', () => {
    const { equation, b, product } = sample();
    equation.delete(ID_A);
    expect(product.left).toBe(b);
    expect(new ZoneEquationEvaluator(equation).evaluate(scan)).toBe(2 * 3 - 1);
  });

  it('find and findParent', () => {
    const { equation, c, sum, product } = sample();
    expect(equation.find(ID_C)).toBe(c);
    expect(equation.find(sum.id)).toBeNull();
    expect(equation.find(freshId())).toBeNull();
    expect(equation.findParent(ID_A)).toBe(sum);
    expect(equation.findParent(sum.id)).toBe(product);
    expect(() => equation.findParent(equation.root.id)).toThrow(
      'The root node does not have a parent! Handle the root case before calling findParent...',
    );
  });

  it('replace swaps a node or the whole tree', () => {
    const { equation, sum } = sample();
    const e = scalar(9);
    equation.replaceWithVariable(ID_B, e);
    expect(sum.right).toBe(e);
    equation.replace(equation.root.id, e);
    expect(equation.serialized).toBe(e);
  });

  it.each<[string, (equation: ZoneEquation) => void, string]>([
    ['delete of the root', (eq) => eq.delete(eq.root.id), 'Cannot delete root of equation; try replacing instead'],
    ['delete of an unknown id', (eq) => eq.delete(ID_A.replace('0f', '11')), `Failed to find parent for equation block with ID ${ID_A.replace('0f', '11')}`],
    ['replace of an unknown id', (eq) => eq.replace('missing', scalar(1)), 'Failed to find parent for equation block with ID missing'],
    ['an operation on an unknown id', (eq) => eq.addTo('missing', scalar(1)), 'Failed to find parent for arithmetic block with ID missing'],
    ['a right side whose id is already in the tree', (eq) => eq.multiplyBy(ID_A, scalar(2, ID_D)), 'ID for right-side equation block already exists in equation tree!'],
    ['division by a scalar zero', (eq) => eq.divideBy(ID_A, scalar(0)), 'Cannot divide by a scalar of zero'],
    ['division by a scalar zero given as an equation', (eq) => eq.divideBy(ID_A, ZoneEquation.scalar(-0)), 'Cannot divide by a scalar of zero'],
    ['a tree holding an unknown node', (eq) => { (eq.root as ZoneArithmeticOperatorBuildingBlock).right = { type: 'mystery' } as never; eq.find(ID_D); }, 'Invalid equation block type'],
  ])('%s is refused', (_, edit, message) => {
    const { equation } = sample();
    const before = JSON.stringify(equation.serialized);
    expect(() => edit(equation)).toThrow(new Error(message));
    if (!message.startsWith('Invalid equation')) expect(JSON.stringify(equation.serialized)).toBe(before);
  });

  it('dividing by a small scalar is allowed', () => {
    const { equation } = sample();
    expect(() => equation.divideBy(ID_A, scalar(0.0001))).not.toThrow();
  });

  it('an empty tree cannot be read or set', () => {
    expect(() => new ZoneEquation(undefined as never).root).toThrow('Expected an arithmetic block or variable at the root');
    const equation = new ZoneEquation(scalar(1));
    expect(() => {
      equation.serialized = null as never;
    }).toThrow('Cannot set serialized equation to a falsy value');
  });

  it('the static tests look at a whole subtree, or at the root of an equation', () => {
    const { equation, a } = sample();
    expect(ZoneEquation.isZoneVariable(a)).toBe(true);
    expect(ZoneEquation.isArithmeticBlock(equation)).toBe(true);
    expect(ZoneEquation.isZoneVariable(equation)).toBe(false);
    expect(ZoneEquation.isValidSerializedEquation(equation.root)).toBe(true);
    expect(ZoneEquation.isValidSerializedEquation(block('+', a, { type: 'scalar', id: 'x', value: 1 } as never))).toBe(false);
    expect(ZoneEquation.isZoneVariable(ZoneEquation.scalar(4))).toBe(true);
  });
});

describe('zone variables and names', () => {
  it.each([
    [{ type: 'scalar', id: ID_A, value: 1, note: 'x' }, []],
    [{ type: 'scalar', id: ID_A, value: Infinity }, ['Number must be finite']],
    [{ type: 'pair_mean', id: ID_A, front_index: 7, back_index: 0 }, ['Number must be less than or equal to 6']],
    [{ type: 'pair_mean', id: ID_A, front_index: 0 }, ['Invalid input']],
    [{ type: 'pair_mean', id: ID_A, front_index: 0, back_index: 0, note: 'x' }, ["Unrecognized key(s) in object: 'note'"]],
  ])('%j', (variable, expected) => {
    expect(messagesOf(zoneVariableSchema, variable)).toEqual(expected);
  });

  it('a scalar with a stray field is kept without it', () => {
    expect(zoneVariableSchema.parse({ type: 'scalar', id: ID_A, value: 1, note: 'x' })).toEqual({ type: 'scalar', id: ID_A, value: 1 });
  });

  const NAME_CHARACTERS = 'Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name';
  it.each([
    ["Liver / Gall-bladder's_1", []],
    ['', ['String must contain at least 1 character(s)']],
    ['z'.repeat(128), []],
    ['z'.repeat(129), ['String must contain at most 128 character(s)']],
    ['Liver (left)', [NAME_CHARACTERS]],
  ])('zone name %j', (name, expected) => {
    expect(messagesOf(zoneNameSchema, name)).toEqual(expected);
  });
});

const TOO_DEEP = 'A zone equation may nest at most 32 blocks deep';

/** A chain of `depth` blocks, each holding the next on one side and a scalar on the other. */
function nested(depth: number, side: 'left' | 'right' = 'left'): IZoneEquation {
  let equation: IZoneEquation = scalar(1);
  for (let level = 0; level < depth; level++) {
    equation = side === 'left' ? block('+', equation, scalar(2)) : block('*', scalar(2), equation);
  }
  return equation;
}

describe('equation depth', () => {
  it('refuses an equation far deeper than the bound with the message, without exhausting the stack', () => {
    for (const depth of [1_000, 20_000]) {
      expect(messagesOf(zoneEquationSchema, nested(depth))).toEqual([TOO_DEEP]);
      expect(messagesOf(zoneArithmeticOperatorBuildingBlockSchema, nested(depth))).toEqual([TOO_DEEP]);
    }
  }, 30_000);

  it('stops counting once past the bound, so a tree that refers to itself ends too', () => {
    const loop = block('+', scalar(1), scalar(2)) as { left: unknown };
    loop.left = loop;
    expect(zoneEquationDepth(loop, 32)).toBe(33);
    expect(zoneEquationDepth(nested(5))).toBe(5);
    expect(zoneEquationDepth(scalar(1))).toBe(0);
  });

  it('an edit that would pass the bound is refused and leaves the equation as it was', () => {
    const deepest = nested(32);
    let innermost: IZoneEquation = deepest;
    while ('left' in innermost) innermost = innermost.left;
    const equation = new ZoneEquation(deepest);
    const before = structuredClone(deepest);
    expect(() => equation.addTo(innermost.id, scalar(3))).toThrow(TOO_DEEP);
    expect(() => equation.multiplyBy(deepest.id, scalar(3))).toThrow(TOO_DEEP);
    expect(equation.root).toEqual(before);
    expect(equation.revision).toBe(0);
    // One level up there is room for one more block.
    const shallower = new ZoneEquation(nested(31));
    shallower.addTo(shallower.root.id, scalar(3));
    expect(zoneEquationDepth(shallower.root)).toBe(32);
    // Finding a node recognises each node on the way by its schema: slow on a deep chain, so given time.
  }, 30_000);
});

describe('zones groups', () => {
  const NOW = Date.UTC(2026, 0, 15, 12);
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW });
  });

  const zone = (zone_id: string) => ({ zone_name: 'Zone', zone_id, color: '#112230', zone_equation: pairMean(0, 0) });
  const group = {
    zones_group_name: 'Gut',
    zones_group_id: ID_A,
    zone_definitions: [zone(ID_B), zone(ID_C)],
    ownership: { clinic_id: ID_D },
    created_at: NOW - 1000,
    updated_at: NOW,
  };
  const ORDER = ": 'updated_at' cannot be before 'created_at' timestamp!";
  const MIXING = ': Hardcoded zones groups may not contain dynamic zones & Dynamic zones groups may not contain hardcoded zones!';
  const meanZone = { zone_name: 'Mean', zone_id: ID_D, color: '#00F', zone_equation: 'mean', hardcoded: true };

  it.each([
    ['a valid group', {}, []],
    ['fractional times', { created_at: NOW - 0.5, updated_at: NOW - 0.25 }, []],
    ['two zones with one id', { zone_definitions: [zone(ID_B), zone(ID_B)] }, ['zone_definitions: Each zone in the zones group must have a unique UUID']],
    ['no zones', { zone_definitions: [] }, ['zone_definitions: A zones group must contain at least 1 zone definition']],
    ['updated before created', { updated_at: NOW - 1001 }, [ORDER]],
    ['created in the future', { created_at: NOW + 1 }, ['created_at: Zones group must be created in the past!', ORDER]],
    ['updated in the future', { updated_at: NOW + 1 }, ['updated_at: Zones group must be updated in the past!']],
    ['a hard-coded zone in a dynamic group', { zone_definitions: [zone(ID_B), meanZone] }, [MIXING]],
    ['a dynamic zone in a hard-coded group', { hardcoded: true, zone_definitions: [zone(ID_B), meanZone] }, [MIXING]],
    ['a hard-coded group of hard-coded zones', { hardcoded: true, zone_definitions: [meanZone] }, []],
    ['a dynamic zone flagged hard-coded', { zone_definitions: [{ ...zone(ID_B), hardcoded: true }] }, ['zone_definitions.0.hardcoded: Invalid input', MIXING]],
    ['an unknown hard-coded equation', { zone_definitions: [{ ...meanZone, zone_equation: 'median' }] }, ['zone_definitions.0: Invalid input']],
    ['a scalar without end', { zone_definitions: [{ ...zone(ID_B), zone_equation: scalar(Infinity) }] }, ['zone_definitions.0.zone_equation.value: Number must be finite']],
    ['an equation nested 32 blocks deep', { zone_definitions: [{ ...zone(ID_B), zone_equation: nested(32) }] }, []],
    ['an equation nested 33 blocks deep', { zone_definitions: [{ ...zone(ID_B), zone_equation: nested(33) }] }, [`zone_definitions.0.zone_equation: ${TOO_DEEP}`]],
    ['an equation nested 33 blocks deep on its right', { zone_definitions: [{ ...zone(ID_B), zone_equation: nested(33, 'right') }] }, [`zone_definitions.0.zone_equation: ${TOO_DEEP}`]],
  ])('%s', (_, change, expected) => {
    expect(issuesOf(zonesGroupDefinitionSchema, { ...group, ...change })).toEqual(expected);
  });

  it('built-in groups are recognised by their zones and pass the group schema', () => {
    const groups = withHardcodedZoneEquationGroups([]);
    expect(groups.map((g) => g.zones_group_name)).toEqual(['Mean', 'Standard Deviation']);
    expect(groups.every(isHardcodedZonesGroup)).toBe(true);
    vi.setSystemTime(groups[0].created_at);
    expect(groups.map((g) => issuesOf(zonesGroupDefinitionSchema, g))).toEqual([[], []]);
    // The full stop stays a built-in zone's own: a user's zone may not use it.
    expect(issuesOf(zonesGroupDefinitionSchema, { ...group, zone_definitions: [{ ...zone(ID_B), zone_name: 'Std. Dev.' }] })).toEqual([
      'zone_definitions.0.zone_name: Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name',
    ]);
    expect(groups.every((g) => isHardcodedZonesGroupId(g.zones_group_id))).toBe(true);
    expect(isHardcodedZonesGroup(group)).toBe(false);
    expect(isHardcodedZonesGroupId(ID_A)).toBe(false);
    expect(withHardcodedZoneEquationGroups([group as never])).toHaveLength(3);
    expect(HARDCODED_ZONES_GROUPS[1].zone_definitions[0]).toMatchObject({ zone_name: 'Std. Dev.', color: '#C00', zone_equation: 'std_dev' });
  });
});

describe('colours and weighted zones', () => {
  it.each([
    [[255, 0, 16], '#ff0010'],
    [[0, 0, 0], '#000000'],
    [zonesGraphColorPalette[0], '#111630'],
  ] as const)('rgb_to_hex(%j) is %s', (rgb, hex) => {
    expect(rgb_to_hex(rgb)).toBe(hex);
  });

  it.each([
    [[256, 0, 0], 0],
    [[0, -1, 0], 1],
    [[0, 0, Number.NaN], 2],
  ] as const)('rgb_to_hex(%j) names index %s', (rgb, index) => {
    expect(() => rgb_to_hex(rgb)).toThrow(new Error(`Value at RGB index ${index} is out of bounds`));
  });

  it('a weighted zone averages pair means by weight', () => {
    const zone = new Zone('Upper', { front_index: 0, back_index: 0, contribution_weight: 1 }, { front_index: 0, back_index: 2, contribution_weight: 3 });
    expect(zone.name).toBe('Upper');
    expect(zone.pairs_included).toHaveLength(2);
    expect(zone.calculateZoneMeanConductivity(new DataMatrix(scan))).toBe((1 * 1 + 3 * 3) / 4);
  });
});
