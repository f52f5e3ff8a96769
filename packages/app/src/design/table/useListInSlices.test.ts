import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useListInSlices } from './useListInSlices';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const numbers = (count: number) => Array.from({ length: count }, (_, i) => i);

describe('a list handed on in slices', () => {
  it('hands a long list on a slice per task, ending with the list itself; a few new items or a shorter list at once', () => {
    const long = numbers(1_200);
    const { result, rerender } = renderHook(({ list }) => useListInSlices(list, 500), { initialProps: { list: long } });
    const lengths = [result.current.length];
    for (let task = 0; task < 5; task++) {
      act(() => void vi.advanceTimersToNextTimer());
      lengths.push(result.current.length);
    }
    expect(lengths).toEqual([500, 1_000, 1_200, 1_200, 1_200, 1_200]);
    expect(result.current).toBe(long);
    expect(result.current.slice(0, 3)).toEqual([0, 1, 2]);

    // One item arrives; then the list is replaced by a shorter one.
    const grown = numbers(1_201);
    rerender({ list: grown });
    expect(result.current).toBe(grown);
    const shorter = numbers(3);
    rerender({ list: shorter });
    expect(result.current).toBe(shorter);
    // A jump by more than a slice is handed on in slices again.
    rerender({ list: numbers(900) });
    expect(result.current).toHaveLength(503);
    act(() => void vi.advanceTimersToNextTimer());
    expect(result.current).toHaveLength(900);
  });
});
