import { useLayoutEffect, useState, type RefObject } from 'react';

export interface ElementSize {
  width: number;
  height: number;
}

/**
 * The element's outer size, followed as it changes: a window resize and a
 * split bar dragged between tiles both resize it. Published only when it differs.
 */
export function useElementSize(ref: RefObject<HTMLElement | null>, onChange?: (apply: () => void) => void): ElementSize | null {
  const [size, setSize] = useState<ElementSize | null>(null);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const box = element.getBoundingClientRect();
      const next = { width: Math.max(0, Math.floor(box.width)), height: Math.max(0, Math.floor(box.height)) };
      const apply = () =>
        setSize((last) => (last && last.width === next.width && last.height === next.height ? last : next));
      if (onChange) onChange(apply);
      else apply();
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ref]);
  return size;
}
