import { useEffect, useState, type RefObject } from 'react';

export interface ElementSize {
  width: number;
  height: number;
}

/**
 * The element's outer size, followed as it changes: a window resize and a
 * split bar dragged between tiles both resize it. Published only when it differs.
 * The first size comes from the observer's first report, after the page's
 * layout: publishing it from the mounting commit would draw what depends on
 * it (a chart) inside that commit, at the urgency of a layout effect.
 */
export function useElementSize(ref: RefObject<HTMLElement | null>, onChange?: (apply: () => void) => void): ElementSize | null {
  const [size, setSize] = useState<ElementSize | null>(null);
  useEffect(() => {
    const element = ref.current;
    // Without layout (a test's document) there is nothing to measure: the size stays unknown.
    if (!element || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      const box = element.getBoundingClientRect();
      const next = { width: Math.max(0, Math.floor(box.width)), height: Math.max(0, Math.floor(box.height)) };
      const apply = () =>
        setSize((last) => (last && last.width === next.width && last.height === next.height ? last : next));
      if (onChange) onChange(apply);
      else apply();
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ref]);
  return size;
}
