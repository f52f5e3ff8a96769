import { describe, expect, it } from 'vitest';
import { toEightDigitHex, toOpaqueSixDigitHex } from './color';
import { dateFromInputValue, inputValueFromDate } from './date-value';
import { parseLeadingNumber } from './NumberInput';

describe('number input reading', () => {
  it.each([
    ['3.5 kg', 3.5],
    ['12abc', 12],
    ['-4', -4],
    ['.5', 0.5],
    ['0', 0],
  ])('%s gives %d', (text, expected) => {
    expect(parseLeadingNumber(text)).toBe(expected);
  });

  it.each(['', 'kg', ' 3', 'Infinity', 'NaN'])('"%s" gives NaN', (text) => {
    expect(parseLeadingNumber(text)).toBeNaN();
  });
});

describe('colour texts', () => {
  it.each([
    ['#ABC', '#aabbccff'],
    ['#aabbcc', '#aabbccff'],
    ['#11223344', '#11223344'],
    ['#abcd', '#aabbccdd'],
  ])('%s starts as %s', (input, expected) => {
    expect(toEightDigitHex(input)).toBe(expected);
  });

  it('reports a semi-transparent choice in six digits at full opacity', () => {
    expect(toOpaqueSixDigitHex('#AA00FF80')).toBe('#aa00ff');
    expect(toOpaqueSixDigitHex('red')).toBeNull();
  });
});

describe('date input values', () => {
  const now = new Date('2030-01-02T03:04:05Z');
  it('reads a day as midnight UTC and a date-time as local time', () => {
    expect(dateFromInputValue('date', '2024-05-06').toISOString()).toBe('2024-05-06T00:00:00.000Z');
    expect(dateFromInputValue('datetime', '2024-05-06T07:08').getTime()).toBe(new Date(2024, 4, 6, 7, 8).getTime());
  });

  it('falls back to the current moment for an empty or unreadable field', () => {
    expect(dateFromInputValue('date', '', () => now)).toBe(now);
    expect(dateFromInputValue('datetime', 'garbage', () => now)).toBe(now);
  });

  it.each([
    ['date', '1990-05-17'],
    ['datetime', '2024-05-06T07:08'],
  ] as const)('shows a saved %s as the text it was read from', (type, text) => {
    expect(inputValueFromDate(type, dateFromInputValue(type, text))).toBe(text);
  });
});
