import type { ComponentProps } from 'react';
import { cn } from '../../utils/cn';

export type ViewProps = ComponentProps<'div'>;

export function View({ className, ...props }: ViewProps) {
  return <div className={cn('flex flex-col', className)} {...props} />;
}

export function Row({ className, ...props }: ViewProps) {
  return <div className={cn('flex flex-row', className)} {...props} />;
}

export function Column({ className, ...props }: ViewProps) {
  return <div className={cn('flex flex-col', className)} {...props} />;
}

export const Col = Column;
