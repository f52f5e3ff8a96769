import { DataMatrix, type SerializedDataMatrix } from '@quorvane/common';
import { nextTask } from '../../utils/nextTask';

/** How long one slice of work may hold the page's thread, in milliseconds. */
const SLICE_MS = 8;

function deepFreeze(value: unknown): void {
  if (typeof value !== 'object' || value === null || Object.isFrozen(value)) return;
  Object.freeze(value);
  for (const child of Object.values(value)) deepFreeze(child);
}

/**
 * Checks each scan against the data-matrix schema (marking it checked, so
 * the analysis views never check it again) and freezes it, a few scans at a
 * time with the page's thread given back in between. A session of a
 * thousand scans otherwise costs one task of a few hundred milliseconds on
 * entry: the state store freezes whatever it is given, and the first view to
 * read the scans checks them all. A scan that fails the check is left as it
 * is, for the views to report.
 */
export async function settleScansInSlices(matrices: readonly SerializedDataMatrix[], now: () => number = () => performance.now()): Promise<void> {
  let sliceStart = now();
  for (const matrix of matrices) {
    try {
      DataMatrix.fromJSON(matrix);
    } catch {
      // Left unchecked on purpose: see above.
    }
    deepFreeze(matrix);
    if (now() - sliceStart >= SLICE_MS) {
      await nextTask();
      sliceStart = now();
    }
  }
}
