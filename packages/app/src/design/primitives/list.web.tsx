import type { ReactNode } from 'react';

export type ListType = 'ordered' | 'unordered';

export interface ListProps {
  type: ListType;
  id?: string;
  className?: string;
  children?: ReactNode;
}

export function List({ type, id, className, children }: ListProps) {
  if (type === undefined || type === null) throw new Error('No list type provided');
  if (type !== 'ordered' && type !== 'unordered') throw new Error(`Bad list type "${String(type)}"`);
  // A caller's classes replace the default look entirely.
  const defaultClassName = type === 'ordered' ? 'w-full list-inside list-decimal' : 'w-full list-inside list-disc';
  const Tag = type === 'ordered' ? 'ol' : 'ul';
  return (
    <Tag id={id} className={className ?? defaultClassName}>
      {children}
    </Tag>
  );
}

export function ListItem({ id, className, children }: { id?: string; className?: string; children?: ReactNode }) {
  return (
    <li id={id} className={className}>
      {children}
    </li>
  );
}
