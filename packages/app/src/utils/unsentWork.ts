// Work that exists only in this page's memory: scans and tags of the open
// scan session not yet on the server, a scan under way. Features that hold
// such work say so here; what would lose it (leaving the page) asks first.

const checks = new Set<() => boolean>();

/** Registers a test of whether the caller holds unsent work; returns its removal. */
export function holdUnsentWork(check: () => boolean): () => void {
  checks.add(check);
  return () => {
    checks.delete(check);
  };
}

/** Whether anything in the page holds work that leaving the page would lose. */
export function pageHoldsUnsentWork(): boolean {
  for (const check of checks) if (check()) return true;
  return false;
}
