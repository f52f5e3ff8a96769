import { expect, it } from 'vitest';
import { localDate, localDateTime } from './localTime';

const VALUES: (number | string)[] = [0, 1_797_513_359_951, -86_400_000 * 365 * 80, '2024-02-29T23:59:59.999Z', '2026-12-17T13:00:00+02:00', NaN, 'not a date'];

it.each(VALUES)('writes %s as the Date methods do in this locale', (value) => {
  expect(localDateTime(value)).toBe(new Date(value).toLocaleString());
  expect(localDate(value)).toBe(new Date(value).toLocaleDateString());
});

it('writes an invalid time as "Invalid Date" rather than throwing', () => {
  expect(localDateTime(Number.NaN)).toBe('Invalid Date');
  expect(localDate('not a date')).toBe('Invalid Date');
});
