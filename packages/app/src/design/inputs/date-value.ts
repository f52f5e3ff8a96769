export type DateInputType = 'date' | 'datetime';

/**
 * The date a date field's text stands for: a day at 00:00 UTC, or a local date
 * and time; the current moment when the field is empty or unreadable.
 */
export function dateFromInputValue(type: DateInputType, value: string, now: () => Date = () => new Date()): Date {
  if (value === '') return now();
  const date = type === 'date' && /^\d{4}-\d{2}-\d{2}$/.test(value) ? new Date(`${value}T00:00:00.000Z`) : new Date(value);
  return Number.isNaN(date.getTime()) ? now() : date;
}
