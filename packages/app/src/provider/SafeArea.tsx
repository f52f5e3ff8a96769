import type { ReactNode } from 'react';

/** The web view has no notches or system bars to keep clear of: the child is drawn as it is. */
export function SafeArea({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
