import type { ReactNode } from 'react';

/** One of the administrator's lists: its title over its table (and what the table opens). */
export function TitledTable({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex w-full flex-col gap-2">
      <p className="text-center font-bold">{title}</p>
      {children}
    </div>
  );
}
