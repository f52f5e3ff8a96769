import { useEffect, useRef } from 'react';
import { Icon } from '../icons/Icon';

export interface SpinnerProps {
  size?: number;
  color?: string;
  /** Milliseconds per turn. */
  duration?: number;
  className?: string;
}

export function Spinner({ size = 32, color = 'primary', duration = 1000, className }: SpinnerProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof element.animate !== 'function') return;
    const turning = element.animate([{ transform: 'rotate(0deg)' }, { transform: 'rotate(360deg)' }], {
      duration,
      iterations: Infinity,
      easing: 'linear',
    });
    return () => turning.cancel();
  }, [size, color, duration]);
  return (
    <div
      ref={box}
      role="progressbar"
      // A progress bar needs a name for a screen reader to announce it.
      aria-label="Loading"
      aria-busy="true"
      className={className}
      style={{ width: size, height: size, userSelect: 'none', display: 'flex' }}
    >
      <Icon name="reload" size={size} color={color} />
    </div>
  );
}
