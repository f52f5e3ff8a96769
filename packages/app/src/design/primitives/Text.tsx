import type { ComponentProps } from 'react';
import { cn } from '../../utils/cn';
import { InAppLink } from '../navigation';

export function Text({ className, ...props }: ComponentProps<'span'>) {
  return <span className={className} {...props} />;
}

export function P({ className, ...props }: ComponentProps<'p'>) {
  return <p className={cn('my-4 text-[16px] text-black', className)} {...props} />;
}

export function H1({ className, ...props }: ComponentProps<'h1'>) {
  return <h1 className={cn('my-4 text-[30px] font-extrabold', className)} {...props} />;
}

export type AProps = Omit<ComponentProps<'a'>, 'target'> & { href: string; target?: '_blank' };

export function A({ className, target, ...props }: AProps) {
  // A new window never gets a handle back on this one.
  const rel = target === '_blank' ? 'noopener noreferrer' : undefined;
  return <a className={cn('text-[#3B82F6] hover:underline', className)} target={target} rel={rel} {...props} />;
}

export function TextLink({ className, href, children }: { className?: string; href: string; children?: React.ReactNode }) {
  return (
    <InAppLink href={href} className={cn('text-[16px] font-bold text-[#3B82F6] hover:underline', className)}>
      {children}
    </InAppLink>
  );
}
