import { createContext, useContext, type ReactNode } from 'react';

/**
 * Lines every page shows under its navigation bar while they hold (work kept
 * on this computer, a server that does not answer): the provider stack puts
 * them here, so the kit's frame names no feature.
 */
export const PageStatusContext = createContext<ReactNode>(null);

export function PageStatus() {
  return <>{useContext(PageStatusContext)}</>;
}
