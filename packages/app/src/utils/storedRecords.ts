import { DataMatrix, uploadedScanSchema, type UploadedScan } from '@quorvane/common';
import type { z } from 'zod';
import type { SWRResponse } from 'swr';
import { nextTask } from './nextTask';

/**
 * The server passes on every record it holds, also one stored before today's
 * rules that no longer meets them: the reader shows the records that pass and
 * says how many it could not show, so one such record neither hides the others
 * nor goes unmentioned.
 */
export interface ReadableRows<T> {
  rows: T[];
  /** Records of the answer that do not meet their rules. */
  unreadable: number;
}

/** The rows of a list answer that meet their rules, and how many did not; an answer that is no list fails. */
export function readableRows<S extends z.ZodTypeAny>(schema: S, answer: unknown): ReadableRows<z.output<S>> {
  if (!Array.isArray(answer)) throw new Error('The server answered something other than a list');
  const rows: z.output<S>[] = [];
  for (const row of answer) {
    const checked = schema.safeParse(row);
    if (checked.success) rows.push(checked.data);
  }
  return { rows, unreadable: answer.length - rows.length };
}

/** "1 patient could not be shown", "3 patients could not be shown". */
export function unshownTitle(count: number, singular: string, plural: string): string {
  return count === 1 ? `1 ${singular} could not be shown` : `${count} ${plural} could not be shown`;
}

/** The sentence that says why: the stored record, or records, do not meet the kind's rules. */
export function unshownReason(count: number, kind: string): string {
  return `${count === 1 ? 'Its stored record does' : 'Their stored records do'} not meet the rules for ${kind} records.`;
}

/** A cached list read whose rows were checked: the rows that meet their rules, and how many did not. */
export interface CheckedListResponse<T> extends Pick<SWRResponse<T[]>, 'data' | 'error' | 'isLoading' | 'isValidating'> {
  unreadable: number;
}

/**
 * The cache holds the checked answer whole, so the count changes with the
 * rows; readers see the rows as the list and the count beside it. Getters keep
 * the cache's own tracking of what a screen reads.
 */
export function checkedList<T>(response: SWRResponse<ReadableRows<T>>): CheckedListResponse<T> {
  return {
    get data() {
      return response.data?.rows;
    },
    get unreadable() {
      return response.data?.unreadable ?? 0;
    },
    get error() {
      return response.error as unknown;
    },
    get isLoading() {
      return response.isLoading;
    },
    get isValidating() {
      return response.isValidating;
    },
  };
}

const scanFieldsSchema = uploadedScanSchema.omit({ data: true });

/**
 * Whether a scan of the answer meets the scan rules. The scan itself is
 * checked as the views check it, once (a checked scan is not checked again),
 * so the loader's check costs the views nothing.
 */
function isShowableScan(scan: unknown): scan is UploadedScan {
  if (typeof scan !== 'object' || scan === null || Array.isArray(scan)) return false;
  const { data, ...fields } = scan as Record<string, unknown>;
  if (!scanFieldsSchema.safeParse(fields).success) return false;
  try {
    DataMatrix.fromJSON(data);
    return true;
  } catch {
    return false;
  }
}

/** The scans that meet the rules, and how many did not. */
export function showableScans(scans: readonly unknown[]): ReadableRows<UploadedScan> {
  const rows = scans.filter(isShowableScan);
  return { rows, unreadable: scans.length - rows.length };
}

/** How long one slice of checking may hold the page's thread, in milliseconds. */
const SLICE_MS = 8;

/**
 * The same, a few scans at a time with the page's thread given back in
 * between: a session of a thousand scans checked in one task would hold the
 * page for a few hundred milliseconds as it opens.
 */
export async function showableScansInSlices(scans: readonly unknown[], now: () => number = () => performance.now()): Promise<ReadableRows<UploadedScan>> {
  const rows: UploadedScan[] = [];
  let sliceStart = now();
  for (const scan of scans) {
    if (isShowableScan(scan)) rows.push(scan);
    if (now() - sliceStart >= SLICE_MS) {
      await nextTask();
      sliceStart = now();
    }
  }
  return { rows, unreadable: scans.length - rows.length };
}
