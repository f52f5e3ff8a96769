import { uuid } from '../uuid';
import {
  MAX_ZONE_EQUATION_DEPTH,
  ZONE_EQUATION_TOO_DEEP_MESSAGE,
  zoneEquationDepth,
  zoneEquationSchema,
  zoneVariableSchema,
  type IZoneEquation,
  type IZoneVariable,
  type ZoneArithmeticOperatorBuildingBlock,
  type ZoneEquationArithmeticBuildingBlockType,
} from './schema';

type EquationInput = IZoneEquation | ZoneEquation;

function unwrap(input: unknown): unknown {
  return input instanceof ZoneEquation ? input.currentTree : input;
}

/** An edit never makes a tree that the shared schema would refuse for its depth. */
function tooDeep(tree: IZoneEquation): boolean {
  return zoneEquationDepth(tree, MAX_ZONE_EQUATION_DEPTH) > MAX_ZONE_EQUATION_DEPTH;
}

/** Whether a node is a variable or a block, as the schemas recognise them. */
function kindOf(node: unknown): 'variable' | 'block' {
  if (zoneVariableSchema.safeParse(node).success) return 'variable';
  if (zoneEquationSchema.safeParse(node).success) return 'block';
  throw new Error('Invalid equation block type');
}

/**
 * An editable equation tree. Edits change the held tree in place (the blocks
 * the caller handed over included); the tree is not validated on the way in.
 */
export class ZoneEquation {
  private tree: IZoneEquation | undefined;
  private edits = 0;

  constructor(serialized: IZoneEquation) {
    this.tree = serialized;
  }

  /** Increases with every edit; lets evaluators know when a tree they prepared is stale. */
  get revision(): number {
    return this.edits;
  }

  /** The held tree without the emptiness check, for the static tests. */
  get currentTree(): IZoneEquation | undefined {
    return this.tree;
  }

  get serialized(): IZoneEquation {
    if (!this.tree) throw new Error('Expected an arithmetic block or variable at the root');
    return this.tree;
  }

  set serialized(serialized: IZoneEquation) {
    if (!serialized) throw new Error('Cannot set serialized equation to a falsy value');
    this.setTree(serialized);
  }

  get root(): IZoneEquation {
    return this.serialized;
  }

  private setTree(tree: IZoneEquation): void {
    this.tree = tree;
    this.edits++;
  }

  findParent(child_id: string): ZoneArithmeticOperatorBuildingBlock | null {
    const root = this.root;
    if (root.id === child_id) {
      throw new Error(
        'The root node does not have a parent! Handle the root case before calling findParent...',
      );
    }
    const search = (node: IZoneEquation): ZoneArithmeticOperatorBuildingBlock | null => {
      if (kindOf(node) === 'variable') return null;
      const block = node as ZoneArithmeticOperatorBuildingBlock;
      if (block.left.id === child_id || block.right.id === child_id) return block;
      return search(block.left) ?? search(block.right);
    };
    return search(root);
  }

  find(id: string): IZoneVariable | null {
    const search = (node: IZoneEquation): IZoneVariable | null => {
      if (kindOf(node) === 'variable') return node.id === id ? (node as IZoneVariable) : null;
      const block = node as ZoneArithmeticOperatorBuildingBlock;
      return search(block.left) ?? search(block.right);
    };
    return search(this.root);
  }

  private parentBlockOf(id: string, missingMessage: string): ZoneArithmeticOperatorBuildingBlock {
    const parent = this.findParent(id);
    if (!parent) throw new Error(missingMessage);
    if (!ZoneEquation.isArithmeticBlock(parent)) {
      throw new Error('Expected parent block to be an arithmetic block');
    }
    return parent;
  }

  replace(replace_id: string, replace_with: IZoneEquation): void {
    if (this.root.id === replace_id) {
      this.setTree(replace_with);
      return;
    }
    const parent = this.parentBlockOf(
      replace_id,
      `Failed to find parent for equation block with ID ${replace_id}`,
    );
    if (parent.left.id === replace_id) parent.left = replace_with;
    else if (parent.right.id === replace_id) parent.right = replace_with;
    else throw new Error(`Parent node does not contain expected child node with ID ${replace_id}`);
    this.edits++;
  }

  replaceWithVariable(replace_id: string, replace_with: IZoneEquation): void {
    this.replace(replace_id, replace_with);
  }

  /** Removes a node; its sibling takes the place of their parent block. */
  delete(delete_id: string): void {
    const root = this.root;
    if (root.id === delete_id) {
      throw new Error('Cannot delete root of equation; try replacing instead');
    }
    const parent = this.parentBlockOf(
      delete_id,
      `Failed to find parent for equation block with ID ${delete_id}`,
    );
    if (parent === root) {
      if (parent.left.id === delete_id) this.setTree(parent.right);
      else if (parent.right.id === delete_id) this.setTree(parent.left);
      else throw new Error(`Parent block does not contain child with ID ${delete_id} as expected!`);
      return;
    }
    const grandparent = this.findParent(parent.id);
    if (!grandparent) {
      throw new Error(`Failed to find grandparent for equation block with ID ${delete_id}`);
    }
    if (!ZoneEquation.isArithmeticBlock(grandparent)) {
      throw new Error('Expected grandparent block to be an arithmetic block');
    }
    let sibling: IZoneEquation;
    if (parent.left.id === delete_id) sibling = parent.right;
    else if (parent.right.id === delete_id) sibling = parent.left;
    else throw new Error('Parent missing child to delete');
    if (grandparent.left.id === parent.id) grandparent.left = sibling;
    else if (grandparent.right.id === parent.id) grandparent.right = sibling;
    else throw new Error('Grandparent missing parent of deletion block');
    this.edits++;
  }

  static arithmetic(
    operator: ZoneEquationArithmeticBuildingBlockType,
    left: IZoneEquation,
    right: IZoneEquation,
    id?: string,
  ): ZoneArithmeticOperatorBuildingBlock {
    return { operator, left, right, id: id ?? uuid() };
  }

  /** Replaces the node `left_side_id` by (that node `operation` the right side). */
  arithmeticOperation(
    operation: ZoneEquationArithmeticBuildingBlockType,
    left_side_id: string,
    right_side_of_equation: EquationInput,
  ): void {
    const right = unwrap(right_side_of_equation) as IZoneEquation;
    const root = this.root;
    if (root.id === left_side_id) {
      const combined = ZoneEquation.arithmetic(operation, root, right);
      if (tooDeep(combined)) throw new Error(ZONE_EQUATION_TOO_DEEP_MESSAGE);
      this.setTree(combined);
      return;
    }
    if (this.find(right.id)) {
      throw new Error('ID for right-side equation block already exists in equation tree!');
    }
    const parent = this.parentBlockOf(
      left_side_id,
      `Failed to find parent for arithmetic block with ID ${left_side_id}`,
    );
    let side: 'left' | 'right';
    if (parent.left.id === left_side_id) side = 'left';
    else if (parent.right.id === left_side_id) side = 'right';
    else throw new Error('Failed to add to arithmetic block');
    const original = parent[side];
    parent[side] = ZoneEquation.arithmetic(operation, original, right);
    if (tooDeep(root)) {
      parent[side] = original;
      throw new Error(ZONE_EQUATION_TOO_DEEP_MESSAGE);
    }
    this.edits++;
  }

  addTo(target_id: string, right: EquationInput): void {
    this.arithmeticOperation('+', target_id, right);
  }

  subtractFrom(target_id: string, right: EquationInput): void {
    this.arithmeticOperation('-', target_id, right);
  }

  multiplyBy(target_id: string, right: EquationInput): void {
    this.arithmeticOperation('*', target_id, right);
  }

  divideBy(target_id: string, right: EquationInput): void {
    const node = unwrap(right);
    if (ZoneEquation.isZoneVariable(node) && node.type === 'scalar' && node.value === 0) {
      throw new Error('Cannot divide by a scalar of zero');
    }
    this.arithmeticOperation('/', target_id, right);
  }

  static scalar(value: number): ZoneEquation {
    return new ZoneEquation({ type: 'scalar', id: uuid(), value });
  }

  static isZoneVariable(input: unknown): input is IZoneVariable {
    return zoneVariableSchema.safeParse(unwrap(input)).success;
  }

  static isValidSerializedEquation(input: unknown): input is IZoneEquation {
    return zoneEquationSchema.safeParse(unwrap(input)).success;
  }

  static isArithmeticBlock(input: unknown): input is ZoneArithmeticOperatorBuildingBlock {
    const node = unwrap(input);
    return zoneEquationSchema.safeParse(node).success && !zoneVariableSchema.safeParse(node).success;
  }
}
