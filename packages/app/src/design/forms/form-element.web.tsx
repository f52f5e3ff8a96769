import type { ReactNode } from 'react';

/** The platform form element; it never submits or reloads the page on its own. */
export function FormElement({ id, className, children }: { id: string; className?: string; children: ReactNode }) {
  return (
    <form id={id} className={className} noValidate onSubmit={(event) => event.preventDefault()}>
      {children}
    </form>
  );
}
