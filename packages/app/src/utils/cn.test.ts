import { describe, expect, it } from 'vitest';
import { cn } from './cn';

describe('cn', () => {
  it.each<[Array<string | undefined | null>, string]>([
    [['a', undefined, '', 'b'], 'a b'],
    [[], ''],
    [[null, undefined, ''], ''],
    // conflicting utilities are both kept, in argument order
    [['px-2 text-tertiary', 'px-4'], 'px-2 text-tertiary px-4'],
  ])('cn(%j) = %j', (args, expected) => {
    expect(cn(...args)).toBe(expected);
  });
});
