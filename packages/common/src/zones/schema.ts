import { z } from 'zod';
import { ownershipSchema } from '../records/ownership';
import { choiceSchema, hexColorSchema, uuidSchema } from '../records/primitives';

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

/**
 * The number of blocks on the longest path from the root, counting stopped
 * once it passes `stopAbove`. A node with a `left` or `right` counts as a
 * block, whatever else it holds. The walk keeps its own list rather than
 * recursing, so no tree, however deep, exhausts the stack.
 */
export function zoneEquationDepth(equation: unknown, stopAbove = Number.POSITIVE_INFINITY): number {
  let deepest = 0;
  const pending: [unknown, number][] = [[equation, 0]];
  while (pending.length > 0) {
    const [node, blocksAbove] = pending.pop()!;
    if (typeof node !== 'object' || node === null || !('left' in node || 'right' in node)) continue;
    const depth = blocksAbove + 1;
    if (depth > deepest) deepest = depth;
    if (deepest > stopAbove) return deepest;
    const block = node as { left?: unknown; right?: unknown };
    pending.push([block.left, depth], [block.right, depth]);
  }
  return deepest;
}

/**
 * Checks the depth before the recursive schema descends: a tree too deep for
 * the parser's recursion would otherwise end the process that parses it. The
 * issue is not fatal, so a choice between record forms (a zone definition)
 * still reports it rather than a bare "Invalid input".
 */
function depthBounded<T>(tree: z.ZodType<T>): z.ZodType<T> {
  return z
    .unknown()
    .superRefine((value, ctx) => {
      if (zoneEquationDepth(value, MAX_ZONE_EQUATION_DEPTH) > MAX_ZONE_EQUATION_DEPTH) {
        ctx.addIssue({ code: z.ZodIssueCode.custom, message: ZONE_EQUATION_TOO_DEEP_MESSAGE });
      }
    })
    .pipe(tree) as unknown as z.ZodType<T>;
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

export const zoneArithmeticOperatorBuildingBlockSchema = depthBounded(zoneArithmeticOperatorBuildingBlockTreeSchema);

export const zoneEquationSchema = depthBounded(zoneEquationTreeSchema);

/** An equation with every variable replaced by its value on one scan. */
export type ArithmeticEvaluationTree =
  | number
  | {
      operator: ZoneEquationArithmeticBuildingBlockType;
      id: string;
      left: ArithmeticEvaluationTree;
      right: ArithmeticEvaluationTree;
    };

export const arithmeticEvaluationTreeSchema: z.ZodType<ArithmeticEvaluationTree> = z.lazy(() =>
  z.union([
    z.number(),
    z
      .object({
        operator: zoneEquationArithmeticBuildingBlocksTypeSchema,
        id: uuidSchema,
        left: arithmeticEvaluationTreeSchema,
        right: arithmeticEvaluationTreeSchema,
      })
      .strict(),
  ]),
);

export const MAX_ZONE_NAME_LENGTH = 128;

export const zoneNameSchema = z
  .string()
  .min(1)
  .max(MAX_ZONE_NAME_LENGTH)
  .regex(
    /^[A-Za-z0-9/' _-]*$/,
    'Only alphanumeric, dashes, underscores, apostrophes, and spaces allowed in zone name',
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

export const zonesGroupDefinitionSchema = z
  .object({
    zones_group_name: zoneNameSchema,
    zones_group_id: uuidSchema,
    zone_definitions: z
      .array(zoneDefinitionSchema)
      .min(1, 'A zones group must contain at least 1 zone definition')
      .refine(
        (zones) => new Set(zones.map((zone) => zone.zone_id)).size === zones.length,
        'Each zone in the zones group must have a unique UUID',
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
