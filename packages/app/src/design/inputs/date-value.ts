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

const pad = (n: number) => String(n).padStart(2, '0');

/** The field text for a date: the UTC day for "date" (days are kept at 00:00 UTC), the local date and time otherwise. */
export function inputValueFromDate(type: DateInputType, date: Date): string {
  if (Number.isNaN(date.getTime())) return '';
  if (type === 'date') return date.toISOString().slice(0, 10);
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}
