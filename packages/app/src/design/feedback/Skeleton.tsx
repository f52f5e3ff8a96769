import { useEffect, useRef } from 'react';
import { cn } from '../../utils/cn';

export interface SkeletonProps {
  width?: number | string;
  height?: number | string;
  className?: string;
  grow?: boolean;
  colorMode?: 'light' | 'dark';
}

const COLOURS = { light: '#E2E8F0', dark: '#1E293B' } as const;

export function skeletonGrows(grow: boolean | undefined, className: string | undefined): boolean {
  return grow ?? (className?.includes('grow') === true);
}

export function Skeleton({ width, height, className, grow, colorMode = 'light' }: SkeletonProps) {
  const colour = COLOURS[colorMode];
  if (skeletonGrows(grow, className)) {
    return (
      <div
        data-skeleton="grow"
        className={cn('h-full flex-grow animate-pulse rounded-[6px]', className)}
        style={{ backgroundColor: colour }}
      />
    );
  }
  return <Shimmer width={width} height={height} colour={colour} className={className} />;
}

function Shimmer({ width, height, colour, className }: { width?: number | string; height?: number | string; colour: string; className?: string }) {
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = block.current;
    if (!element || typeof element.animate !== 'function') return;
    const sweep = element.animate([{ backgroundPosition: '100% 0' }, { backgroundPosition: '-100% 0' }], {
      duration: 1500,
      iterations: Infinity,
    });
    return () => sweep.cancel();
  }, []);
  return (
    <div
      ref={block}
      data-skeleton="shimmer"
      className={cn('rounded-[6px]', className)}
      style={{
        width,
        height,
        backgroundColor: colour,
        backgroundImage: `linear-gradient(90deg, ${colour} 0%, rgba(255,255,255,0.35) 50%, ${colour} 100%)`,
        backgroundSize: '200% 100%',
      }}
    />
  );
}
