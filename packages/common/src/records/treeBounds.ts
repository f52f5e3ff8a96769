import { z } from 'zod';

/** How big a tree is: its inner nodes on the longest path from the root, and in all. */
export interface TreeSize {
  depth: number;
  innerNodes: number;
}

/**
 * Measures a tree of plain objects whose inner nodes are those holding any of
 * `childKeys`; counting stops once either figure passes its limit. The walk
 * keeps its own list rather than recursing, so no tree, however deep or wide,
 * exhausts the stack or the clock before it is refused.
 */
export function measureTree(
  tree: unknown,
  childKeys: readonly string[],
  limits: Partial<TreeSize> = {},
): TreeSize {
  const maxDepth = limits.depth ?? Number.POSITIVE_INFINITY;
  const maxInner = limits.innerNodes ?? Number.POSITIVE_INFINITY;
  const size: TreeSize = { depth: 0, innerNodes: 0 };
  const pending: [unknown, number][] = [[tree, 0]];
  while (pending.length > 0) {
    const [node, above] = pending.pop()!;
    if (typeof node !== 'object' || node === null || !childKeys.some((key) => key in node)) continue;
    const depth = above + 1;
    size.innerNodes += 1;
    if (depth > size.depth) size.depth = depth;
    if (size.depth > maxDepth || size.innerNodes > maxInner) return size;
    for (const key of childKeys) pending.push([(node as Record<string, unknown>)[key], depth]);
  }
  return size;
}

export interface TreeBounds {
  childKeys: readonly string[];
  maxDepth: number;
  maxInnerNodes: number;
  tooDeepMessage: string;
  tooLargeMessage: string;
}

/**
 * Checks a tree's depth and size before the recursive schema descends: a tree
 * too deep for the parser's recursion would end the process that parses it,
 * and a wide one would hold it for seconds. The issues are not fatal, so a
 * choice between record forms still reports them rather than "Invalid input".
 */
export function boundedTree<S extends z.ZodTypeAny>(tree: S, bounds: TreeBounds): S {
  return z
    .unknown()
    .superRefine((value, ctx) => {
      const size = measureTree(value, bounds.childKeys, { depth: bounds.maxDepth, innerNodes: bounds.maxInnerNodes });
      if (size.depth > bounds.maxDepth) ctx.addIssue({ code: z.ZodIssueCode.custom, message: bounds.tooDeepMessage });
      else if (size.innerNodes > bounds.maxInnerNodes) {
        ctx.addIssue({ code: z.ZodIssueCode.custom, message: bounds.tooLargeMessage });
      }
    })
    .pipe(tree) as unknown as S;
}

/**
 * An array of at most `max` items, counted before any item is parsed (a
 * schema's own length check runs only after every item has been).
 */
export function boundedList<S extends z.ZodTypeAny>(max: number, message: string, list: S): S {
  return z
    .unknown()
    .superRefine((items, ctx) => {
      if (Array.isArray(items) && items.length > max) ctx.addIssue({ code: z.ZodIssueCode.custom, message });
    })
    .pipe(list) as unknown as S;
}
