import type { z } from 'zod';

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
