import { z } from 'zod';
import { ownershipSchema } from '../records/ownership';
import { choiceSchema, hexColorSchema, uuidSchema } from '../records/primitives';
import { withNameRule } from '../records/text';
import { boundedTree, measureTree } from '../records/treeBounds';

export const NUM_FRONT_ELECTRODES = 7;
export const NUM_BACK_ELECTRODES = 7;
export const MAX_SAMPLES_PER_PAIR = 5;

const frontIndexSchema = z.number().int().min(0).max(NUM_FRONT_ELECTRODES - 1);
const backIndexSchema = z.number().int().min(0).max(NUM_BACK_ELECTRODES - 1);
const sampleIndexSchema = z.number().int().min(0).max(MAX_SAMPLES_PER_PAIR - 1);

export const zoneVariableSchema = z.union([
  z
    .object({
      type: z.literal('pair_sample'),
      id: uuidSchema,
      front_index: frontIndexSchema,
      back_index: backIndexSchema,
      sample_index: sampleIndexSchema,
    })
    .strict(),
  z
    .object({
      type: z.literal('pair_mean'),
      id: uuidSchema,
      front_index: frontIndexSchema,
      back_index: backIndexSchema,
    })
    .strict(),
  z
    .object({ type: z.literal('front_electrodes_mean'), id: uuidSchema, front_index: frontIndexSchema })
    .strict(),
  z
    .object({ type: z.literal('back_electrodes_mean'), id: uuidSchema, back_index: backIndexSchema })
    .strict(),
  // A saved group is JSON, where an endless number would come back as null.
  z.object({ type: z.literal('scalar'), id: uuidSchema, value: z.number().finite() }),
]);

export type IZoneVariable = z.infer<typeof zoneVariableSchema>;
export type ZoneVariableType = IZoneVariable['type'];

export const zoneEquationArithmeticOperatorBuildingBlockTypes = ['+', '-', '*', '/'] as const;

export type ZoneEquationArithmeticBuildingBlockType =
  (typeof zoneEquationArithmeticOperatorBuildingBlockTypes)[number];

export const zoneEquationArithmeticBuildingBlocksTypeSchema = choiceSchema(
  zoneEquationArithmeticOperatorBuildingBlockTypes,
);

/** Icon-font glyph shown for each operator. */
export const arithmeticOperatorsIconsMap: Record<ZoneEquationArithmeticBuildingBlockType, string> = {
  '+': 'add',
  '-': 'remove',
  '*': 'close',
  '/': 'cut',
};

export interface ZoneArithmeticOperatorBuildingBlock {
  operator: ZoneEquationArithmeticBuildingBlockType;
  id: string;
  left: IZoneEquation;
  right: IZoneEquation;
}

export type IZoneEquation = IZoneVariable | ZoneArithmeticOperatorBuildingBlock;

/** The most blocks on any path from an equation's root to a variable. */
export const MAX_ZONE_EQUATION_DEPTH = 32;
export const ZONE_EQUATION_TOO_DEEP_MESSAGE = `A zone equation may nest at most ${MAX_ZONE_EQUATION_DEPTH} blocks deep`;

/** The most blocks one equation holds; a group of zones holds at most `MAX_ZONES_GROUP_BLOCKS` in all. */
export const MAX_ZONE_EQUATION_BLOCKS = 256;
export const ZONE_EQUATION_TOO_LARGE_MESSAGE = `A zone equation may hold at most ${MAX_ZONE_EQUATION_BLOCKS} blocks`;
export const MAX_ZONES_PER_GROUP = 64;
export const MAX_ZONES_GROUP_BLOCKS = 1024;
export const ZONES_GROUP_TOO_LARGE_MESSAGE = `A zones group may hold at most ${MAX_ZONES_GROUP_BLOCKS} equation blocks in all`;

const EQUATION_CHILDREN = ['left', 'right'] as const;

/**
 * The number of blocks on the longest path from the root, counting stopped
 * once it passes `stopAbove`. A node with a `left` or `right` counts as a
 * block, whatever else it holds.
 */
export function zoneEquationDepth(equation: unknown, stopAbove = Number.POSITIVE_INFINITY): number {
  return measureTree(equation, EQUATION_CHILDREN, { depth: stopAbove }).depth;
}

const equationBounds = {
  childKeys: EQUATION_CHILDREN,
  maxDepth: MAX_ZONE_EQUATION_DEPTH,
  maxInnerNodes: MAX_ZONE_EQUATION_BLOCKS,
  tooDeepMessage: ZONE_EQUATION_TOO_DEEP_MESSAGE,
  tooLargeMessage: ZONE_EQUATION_TOO_LARGE_MESSAGE,
};

function depthBounded<T>(tree: z.ZodType<T>): z.ZodType<T> {
  return boundedTree(tree, equationBounds);
}

const zoneArithmeticOperatorBuildingBlockTreeSchema: z.ZodType<ZoneArithmeticOperatorBuildingBlock> = z.lazy(() =>
  z
    .object({
      operator: zoneEquationArithmeticBuildingBlocksTypeSchema,
      id: uuidSchema,
      left: zoneEquationTreeSchema,
      right: zoneEquationTreeSchema,
    })
    .strict(),
);

const zoneEquationTreeSchema: z.ZodType<IZoneEquation> = z.lazy(() =>
  z.union([zoneVariableSchema, zoneArithmeticOperatorBuildingBlockTreeSchema]),
);

const UUID_FORM = /^[0-9a-fA-F]{8}\b-[0-9a-fA-F]{4}\b-[0-9a-fA-F]{4}\b-[0-9a-fA-F]{4}\b-[0-9a-fA-F]{12}$/i;
const VARIABLE_FIELDS: Readonly<Record<string, readonly string[]>> = {
  pair_sample: ['type', 'id', 'front_index', 'back_index', 'sample_index'],
  pair_mean: ['type', 'id', 'front_index', 'back_index'],
  front_electrodes_mean: ['type', 'id', 'front_index'],
  back_electrodes_mean: ['type', 'id', 'back_index'],
  scalar: ['type', 'id', 'value'],
};
const BLOCK_FIELDS = ['operator', 'id', 'left', 'right'] as const;
const OPERATORS: readonly unknown[] = zoneEquationArithmeticOperatorBuildingBlockTypes;
const INDEX_LIMITS: Readonly<Record<string, number>> = {
  front_index: NUM_FRONT_ELECTRODES - 1,
  back_index: NUM_BACK_ELECTRODES - 1,
  sample_index: MAX_SAMPLES_PER_PAIR - 1,
};

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype;
}

/** Exactly these fields, each holding a value, and nothing else. */
function hasExactly(record: Record<string, unknown>, fields: readonly string[]): boolean {
  let count = 0;
  for (const key in record) {
    if (!fields.includes(key) || record[key] === undefined) return false;
    count += 1;
  }
  return count === fields.length && Object.getOwnPropertySymbols(record).length === 0;
}

function isPlainVariable(node: Record<string, unknown>): boolean {
  const fields = typeof node.type === 'string' ? VARIABLE_FIELDS[node.type] : undefined;
  if (!fields || !hasExactly(node, fields) || typeof node.id !== 'string' || !UUID_FORM.test(node.id)) return false;
  for (const field of fields) {
    const max = INDEX_LIMITS[field];
    if (max === undefined) continue;
    const index = node[field];
    if (typeof index !== 'number' || !Number.isInteger(index) || index < 0 || index > max) return false;
  }
  return node.type !== 'scalar' || (typeof node.value === 'number' && Number.isFinite(node.value));
}

/**
 * A quick check for the usual equation, plain data as the editor and the
 * server send it: true only for trees the equation schema accepts as they
 * are. Anything it is unsure of (a scalar with fields the schema would drop,
 * an object of another kind) it leaves to the schema by answering false. The
 * schema tries each variable form on every block before the block's own, and
 * the failures it records cost a millisecond a block on a busy machine.
 */
export function isPlainZoneEquation(equation: unknown): equation is IZoneEquation {
  const pending: unknown[] = [equation];
  while (pending.length > 0) {
    const node = pending.pop();
    if (!isPlainRecord(node)) return false;
    if (!('left' in node || 'right' in node)) {
      if (!isPlainVariable(node)) return false;
      continue;
    }
    if (!hasExactly(node, BLOCK_FIELDS) || !OPERATORS.includes(node.operator)) return false;
    if (typeof node.id !== 'string' || !UUID_FORM.test(node.id)) return false;
    pending.push(node.left, node.right);
  }
  return true;
}

/**
 * The tree schema behind the quick check: what the check passes is taken as
 * a copy, as the schema would give it; anything else is the schema's to judge,
 * with every message and its weight (a failure that aborts the record still does).
 */
class QuickCheckedEquation extends z.ZodType<IZoneEquation, z.ZodTypeDef, unknown> {
  _parse(input: z.ParseInput): z.ParseReturnType<IZoneEquation> {
    const { ctx } = this._processInputParams(input);
    if (isPlainZoneEquation(ctx.data)) return { status: 'valid', value: structuredClone(ctx.data) };
    return zoneEquationTreeSchema._parse({ data: ctx.data, path: ctx.path, parent: ctx });
  }
}

export const zoneArithmeticOperatorBuildingBlockSchema = depthBounded(zoneArithmeticOperatorBuildingBlockTreeSchema);

export const zoneEquationSchema = depthBounded(new QuickCheckedEquation({}) as z.ZodType<IZoneEquation>);

/** An equation with every variable replaced by its value on one scan. */
export type ArithmeticEvaluationTree =
  | number
  | {
      operator: ZoneEquationArithmeticBuildingBlockType;
      id: string;
      left: ArithmeticEvaluationTree;
      right: ArithmeticEvaluationTree;
    };

const arithmeticEvaluationSubtreeSchema: z.ZodType<ArithmeticEvaluationTree> = z.lazy(() =>
  z.union([
    z.number(),
    z
      .object({
        operator: zoneEquationArithmeticBuildingBlocksTypeSchema,
        id: uuidSchema,
        left: arithmeticEvaluationSubtreeSchema,
        right: arithmeticEvaluationSubtreeSchema,
      })
      .strict(),
  ]),
);

/** An evaluation tree has its equation's shape, and the equation's bounds. */
export const arithmeticEvaluationTreeSchema = boundedTree(arithmeticEvaluationSubtreeSchema, equationBounds);

export const MAX_ZONE_NAME_LENGTH = 128;

export const zoneNameSchema = withNameRule(
  z
    .string()
    .min(1)
    .max(MAX_ZONE_NAME_LENGTH)
    .regex(
      /^[A-Za-z0-9/' _-]*$/,
      'Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name',
    ),
  'Zone name',
  { blankFrom: 1 },
);

export const hardcodedZoneEquationIds = ['mean', 'std_dev'] as const;

export const hardcodedZoneEquationIdSchema = choiceSchema(hardcodedZoneEquationIds);

export type HardcodedZoneEquationId = (typeof hardcodedZoneEquationIds)[number];

export const dynamicZoneDefinitionSchema = z
  .object({
    zone_name: zoneNameSchema,
    zone_equation: zoneEquationSchema,
    color: hexColorSchema,
    zone_id: uuidSchema,
    hardcoded: z
      .boolean()
      .refine((hardcoded) => !hardcoded)
      .optional(),
  })
  .strict();

export type DynamicZoneDefinition = z.infer<typeof dynamicZoneDefinitionSchema>;

/**
 * The names the built-in zones are shown with. "Std. Dev." holds a full stop,
 * which a user's zone name may not; a built-in zone may still carry it.
 */
export const HARDCODED_ZONE_NAMES = { mean: 'Mean', std_dev: 'Std. Dev.' } as const;

export const hardcodedZoneDefinitionSchema = z
  .object({
    zone_name: z.union([z.enum([HARDCODED_ZONE_NAMES.mean, HARDCODED_ZONE_NAMES.std_dev]), zoneNameSchema]),
    zone_equation: hardcodedZoneEquationIdSchema,
    color: hexColorSchema,
    zone_id: uuidSchema,
    hardcoded: z.boolean().refine((hardcoded) => hardcoded) as unknown as z.ZodType<true, z.ZodTypeDef, boolean>,
  })
  .strict();

export type HardcodedZoneDefinition = z.infer<typeof hardcodedZoneDefinitionSchema>;

export const zoneDefinitionSchema = z.union([
  dynamicZoneDefinitionSchema,
  hardcodedZoneDefinitionSchema,
]);

export type ZoneDefinition = z.infer<typeof zoneDefinitionSchema>;

export const ZONES_GROUP_TOO_MANY_ZONES_MESSAGE = `A zones group may hold at most ${MAX_ZONES_PER_GROUP} zones`;

/**
 * The group's size is counted before any zone is parsed: a group of many
 * equations, each within its own bounds, would still hold the parser for seconds.
 */
function boundedZoneList<S extends z.ZodTypeAny>(list: S): S {
  return z
    .unknown()
    .superRefine((zones, ctx) => {
      if (!Array.isArray(zones)) return;
      if (zones.length > MAX_ZONES_PER_GROUP) {
        ctx.addIssue({ code: z.ZodIssueCode.custom, message: ZONES_GROUP_TOO_MANY_ZONES_MESSAGE });
        return;
      }
      let blocks = 0;
      for (const [index, zone] of zones.entries()) {
        const equation = typeof zone === 'object' && zone !== null ? (zone as { zone_equation?: unknown }).zone_equation : undefined;
        const size = measureTree(equation, EQUATION_CHILDREN, { depth: MAX_ZONE_EQUATION_DEPTH, innerNodes: MAX_ZONE_EQUATION_BLOCKS });
        // One equation past its own bounds is named as its own schema would name it.
        const own =
          size.depth > MAX_ZONE_EQUATION_DEPTH ? ZONE_EQUATION_TOO_DEEP_MESSAGE
          : size.innerNodes > MAX_ZONE_EQUATION_BLOCKS ? ZONE_EQUATION_TOO_LARGE_MESSAGE
          : undefined;
        if (own !== undefined) {
          ctx.addIssue({ code: z.ZodIssueCode.custom, message: own, path: [index, 'zone_equation'] });
          return;
        }
        blocks += size.innerNodes;
        if (blocks > MAX_ZONES_GROUP_BLOCKS) {
          ctx.addIssue({ code: z.ZodIssueCode.custom, message: ZONES_GROUP_TOO_LARGE_MESSAGE });
          return;
        }
      }
    })
    .pipe(list) as unknown as S;
}

export const zonesGroupDefinitionSchema = z
  .object({
    zones_group_name: zoneNameSchema,
    zones_group_id: uuidSchema,
    zone_definitions: boundedZoneList(
      z
        .array(zoneDefinitionSchema)
        .min(1, 'A zones group must contain at least 1 zone definition')
        .refine(
          (zones) => new Set(zones.map((zone) => zone.zone_id)).size === zones.length,
          'Each zone in the zones group must have a unique UUID',
        ),
    ),
    ownership: ownershipSchema,
    created_at: z
      .number()
      .nonnegative()
      .refine((time) => time <= Date.now(), 'Zones group must be created in the past!'),
    updated_at: z
      .number()
      .nonnegative()
      .refine((time) => time <= Date.now(), 'Zones group must be updated in the past!'),
    hardcoded: z.boolean().optional(),
  })
  .strict()
  .superRefine((group, ctx) => {
    if (group.updated_at < group.created_at) {
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message: "'updated_at' cannot be before 'created_at' timestamp!",
      });
    }
    const hardcodedGroup = group.hardcoded === true;
    if (group.zone_definitions.some((zone) => (zone.hardcoded === true) !== hardcodedGroup)) {
      ctx.addIssue({
        code: z.ZodIssueCode.custom,
        message:
          'Hardcoded zones groups may not contain dynamic zones & Dynamic zones groups may not contain hardcoded zones!',
      });
    }
  });

export type ZonesGroupDefinition = z.infer<typeof zonesGroupDefinitionSchema>;
