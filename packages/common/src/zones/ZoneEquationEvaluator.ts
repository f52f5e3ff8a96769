import { DataMatrix } from '../data_matrix/DataMatrix';
import type { SerializedDataMatrix } from '../data_matrix/schema';
import { ZoneEquation } from './ZoneEquation';
import {
  hardcodedZoneEquationIdSchema,
  NUM_BACK_ELECTRODES,
  NUM_FRONT_ELECTRODES,
  zoneEquationArithmeticBuildingBlocksTypeSchema,
  zoneEquationSchema,
  type ArithmeticEvaluationTree,
  type HardcodedZoneEquationId,
  type IZoneEquation,
  type IZoneVariable,
  type ZoneArithmeticOperatorBuildingBlock,
  type ZoneEquationArithmeticBuildingBlockType,
} from './schema';

export interface IZoneEquationEvaluator {
  evaluate(dataMatrix: DataMatrix | SerializedDataMatrix): number;
}

const GENERATE_FAILURE = '[ZoneEquationEvaluator] Failed to generate zone equation arithmetic tree';
const EVALUATE_FAILURE = '[ZoneEquationEvaluator] Failed to evaluate zone equation arithmetic tree';

function toDataMatrix(dataMatrix: DataMatrix | SerializedDataMatrix): DataMatrix {
  return dataMatrix instanceof DataMatrix ? dataMatrix : new DataMatrix(dataMatrix);
}

function pairMean(matrix: DataMatrix, front: number, back: number): number {
  return matrix.pairMean(front, back);
}

/** One arithmetic block's result; division by zero throws. */
export function applyOperator(
  operator: ZoneEquationArithmeticBuildingBlockType,
  left: number,
  right: number,
): number {
  switch (operator) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      if (right === 0) throw new Error('Division by zero');
      return left / right;
  }
}

/** Applies one block's operator; a failure names the block. */
function applyBlock(
  operator: ZoneEquationArithmeticBuildingBlockType,
  id: string,
  left: number,
  right: number,
): number {
  try {
    return applyOperator(operator, left, right);
  } catch (error) {
    console.error(error);
    throw new Error(`Error evaluating arithmetic tree at arithmetic block ID: ${id}`);
  }
}

/**
 * The equation laid out for repeated evaluation: its variables in tree order
 * and its blocks in post-order, each step naming a variable's index or a block,
 * with scratch space for the values so that an evaluation allocates nothing.
 */
interface PreparedEquation {
  variables: IZoneVariable[];
  steps: (number | ZoneArithmeticOperatorBuildingBlock)[];
  values: Float64Array;
  stack: Float64Array;
}

function prepare(tree: IZoneEquation): PreparedEquation {
  const variables: IZoneVariable[] = [];
  const steps: PreparedEquation['steps'] = [];
  const walk = (node: IZoneEquation): void => {
    // Only variables carry a type; blocks are strict records without one.
    if ('type' in node) {
      steps.push(variables.length);
      variables.push(node);
    } else {
      walk(node.left);
      walk(node.right);
      steps.push(node);
    }
  };
  walk(tree);
  return {
    variables,
    steps,
    values: new Float64Array(variables.length),
    stack: new Float64Array(variables.length),
  };
}

export class ZoneEquationEvaluator implements IZoneEquationEvaluator {
  readonly equation: ZoneEquation;
  readonly debug: boolean;
  /**
   * A session evaluates every zone on every scan whenever a scan arrives, so the
   * tree is checked and laid out once per edit of the equation, not per scan.
   * Edits are seen through the equation's revision; a tree changed behind the
   * equation's back is not, so callers edit through `ZoneEquation`.
   */
  private prepared?: { tree: IZoneEquation; revision: number; equation: PreparedEquation | null };

  constructor(equation: ZoneEquation | IZoneEquation, debug?: boolean) {
    this.equation = equation instanceof ZoneEquation ? equation : new ZoneEquation(equation);
    this.debug = debug === true;
  }

  static substituteVariable(zone_variable: IZoneVariable, matrix: DataMatrix, debug = false): number {
    if (!zone_variable || !matrix) {
      throw new Error('[ZoneEquationEvaluator] substituteVariable received undefined inputs');
    }
    const value = ZoneEquationEvaluator.variableValue(zone_variable, matrix);
    if (debug) console.log('[ZoneEquationEvaluator] substituted', zone_variable, '=', value);
    return value;
  }

  private static variableValue(variable: IZoneVariable, matrix: DataMatrix): number {
    switch (variable.type) {
      case 'pair_sample': {
        const { front_index: f, back_index: b, sample_index: s } = variable;
        const sample = matrix.getPair(f, b)[s];
        if (!sample) throw new Error(`Failed to get sample at F${f}/B${b}/#${s}`);
        return sample.sample_value;
      }
      case 'pair_mean':
        return pairMean(matrix, variable.front_index, variable.back_index);
      case 'front_electrodes_mean': {
        let sum = 0;
        for (let b = 0; b < NUM_BACK_ELECTRODES; b++) sum += pairMean(matrix, variable.front_index, b);
        return sum / NUM_BACK_ELECTRODES;
      }
      case 'back_electrodes_mean': {
        let sum = 0;
        for (let f = 0; f < NUM_FRONT_ELECTRODES; f++) sum += pairMean(matrix, f, variable.back_index);
        return sum / NUM_FRONT_ELECTRODES;
      }
      case 'scalar':
        return variable.value;
      default:
        throw new Error('Unhandled zone variable type');
    }
  }

  static substituteVariables(
    equation_tree: IZoneEquation,
    matrix: DataMatrix,
    debug = false,
  ): ArithmeticEvaluationTree {
    if (ZoneEquation.isZoneVariable(equation_tree)) {
      return ZoneEquationEvaluator.substituteVariable(equation_tree, matrix, debug);
    }
    if (ZoneEquation.isArithmeticBlock(equation_tree)) {
      return {
        id: equation_tree.id,
        operator: equation_tree.operator,
        left: ZoneEquationEvaluator.substituteVariables(equation_tree.left, matrix, debug),
        right: ZoneEquationEvaluator.substituteVariables(equation_tree.right, matrix, debug),
      };
    }
    throw new Error('Invalid equation block type');
  }

  createArithmeticEvaluationTree(matrix: DataMatrix): ArithmeticEvaluationTree {
    if (this.debug) {
      console.log('[ZoneEquationEvaluator] equation tree', JSON.stringify(this.equation.serialized));
    }
    const tree = ZoneEquationEvaluator.substituteVariables(this.equation.serialized, matrix, this.debug);
    if (this.debug) console.log('[ZoneEquationEvaluator] evaluation tree', JSON.stringify(tree));
    return tree;
  }

  evaluateArithmeticTree(evaluation_tree: ArithmeticEvaluationTree): number {
    if (typeof evaluation_tree === 'number') return evaluation_tree;
    if (typeof evaluation_tree !== 'object' || evaluation_tree === null) {
      throw new Error('Expected evaluation tree to be an object');
    }
    const operator = zoneEquationArithmeticBuildingBlocksTypeSchema.safeParse(evaluation_tree.operator);
    if (!operator.success) {
      console.error(operator.error);
      throw new Error('Invalid arithmetic operator in evaluation tree');
    }
    const left = this.evaluateArithmeticTree(evaluation_tree.left);
    const right = this.evaluateArithmeticTree(evaluation_tree.right);
    return applyBlock(operator.data, evaluation_tree.id, left, right);
  }

  evaluate(dataMatrix: DataMatrix | SerializedDataMatrix): number {
    const matrix = toDataMatrix(dataMatrix);
    return this.debug ? this.evaluateStepByStep(matrix) : this.evaluatePrepared(matrix);
  }

  /** The plain walk: builds the whole evaluation tree, logging as it goes. */
  private evaluateStepByStep(matrix: DataMatrix): number {
    let tree: ArithmeticEvaluationTree;
    try {
      tree = this.createArithmeticEvaluationTree(matrix);
    } catch (error) {
      console.error(error);
      throw new Error(GENERATE_FAILURE);
    }
    try {
      return this.evaluateArithmeticTree(tree);
    } catch (error) {
      console.error(error);
      throw new Error(EVALUATE_FAILURE);
    }
  }

  /** Same results and failures as the plain walk, without re-checking the tree per scan. */
  private evaluatePrepared(matrix: DataMatrix): number {
    let prepared: PreparedEquation;
    try {
      prepared = this.preparedEquation();
      const { variables, values } = prepared;
      for (let i = 0; i < variables.length; i++) {
        values[i] = ZoneEquationEvaluator.substituteVariable(variables[i], matrix);
      }
    } catch (error) {
      console.error(error);
      throw new Error(GENERATE_FAILURE);
    }
    try {
      const { steps, values, stack } = prepared;
      let depth = 0;
      for (const step of steps) {
        if (typeof step === 'number') {
          stack[depth++] = values[step];
        } else {
          depth--;
          stack[depth - 1] = applyBlock(step.operator, step.id, stack[depth - 1], stack[depth]);
        }
      }
      return stack[0];
    } catch (error) {
      console.error(error);
      throw new Error(EVALUATE_FAILURE);
    }
  }

  private preparedEquation(): PreparedEquation {
    const tree = this.equation.serialized;
    const revision = this.equation.revision;
    if (this.prepared?.tree !== tree || this.prepared.revision !== revision) {
      const valid = zoneEquationSchema.safeParse(tree).success;
      this.prepared = { tree, revision, equation: valid ? prepare(tree) : null };
    }
    if (!this.prepared.equation) throw new Error('Invalid equation block type');
    return this.prepared.equation;
  }
}

/** The two equations that are whole-scan statistics rather than trees. */
export class HardcodedZoneEquationEvaluator implements IZoneEquationEvaluator {
  readonly id: HardcodedZoneEquationId;

  constructor(id: string) {
    const parsed = hardcodedZoneEquationIdSchema.safeParse(id);
    if (!parsed.success) throw new Error('Invalid ID for hardcoded zone equation!');
    this.id = parsed.data;
  }

  evaluate(dataMatrix: DataMatrix | SerializedDataMatrix): number {
    const matrix = toDataMatrix(dataMatrix);
    return this.id === 'mean' ? matrix.mean() : matrix.std_dev();
  }
}
