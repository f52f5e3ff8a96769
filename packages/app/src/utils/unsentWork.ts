// Work that exists only in this page's memory: scans and tags of the open
// scan session not yet on the server, a scan under way, session notes typed
// and not saved. Features that hold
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

const notesChecks = new Set<() => boolean>();

/** Registers a test of whether the caller holds typed notes not saved; returns its removal. */
export function holdUnsavedNotes(check: () => boolean): () => void {
  notesChecks.add(check);
  const release = holdUnsentWork(check);
  return () => {
    notesChecks.delete(check);
    release();
  };
}

/** Whether typed notes would be lost by leaving the page. */
export function unsavedNotesHeld(): boolean {
  for (const check of notesChecks) if (check()) return true;
  return false;
}
