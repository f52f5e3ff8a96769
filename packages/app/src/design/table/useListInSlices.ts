import { useEffect, useMemo, useRef, useState } from 'react';

/**
 * `list` as the table should take it: a list that grew by at most `step`
 * items (a scan arriving) at once, and one that grew by more (a long session
 * opened) `step` items per task, so that no single task makes all of its
 * table rows. A list that shrank is taken at once.
 */
export function useListInSlices<T>(list: readonly T[], step: number): readonly T[] {
  const shown = useRef(0);
  const [, nextSlice] = useState(0);
  const count = list.length <= shown.current + step ? list.length : shown.current + step;
  useEffect(() => {
    shown.current = count;
    if (count >= list.length) return;
    const next = setTimeout(() => nextSlice((slices) => slices + 1), 0);
    return () => clearTimeout(next);
  }, [count, list.length]);
  return useMemo(() => (count >= list.length ? list : list.slice(0, count)), [list, count]);
}
