/**
 * ISO 8601 calendar date, optionally with a time of day and a zone:
 * "1990-05-01", "1990-05-01T00:00:00.000Z", "1990-05-01T08:30+02:00".
 * Date.parse is not used: engines differ on what else they accept and some
 * roll "02-30" over into March instead of refusing it.
 */
const ISO_DATE_FORM =
  /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?(?:Z|[+-](\d{2}):(\d{2}))?)?$/;

function daysInMonth(year: number, month: number): number {
  if (month === 2) {
    const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    return leap ? 29 : 28;
  }
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

export function isIsoDateText(text: string): boolean {
  const match = ISO_DATE_FORM.exec(text);
  if (!match) return false;
  const [, year, month, day, hour, minute, second, zoneHour, zoneMinute] = match.map((part) =>
    part === undefined ? undefined : Number(part),
  ) as (number | undefined)[];
  if (month! < 1 || month! > 12) return false;
  if (day! < 1 || day! > daysInMonth(year!, month!)) return false;
  if (hour !== undefined && (hour > 23 || minute! > 59)) return false;
  if (second !== undefined && second > 59) return false;
  if (zoneHour !== undefined && (zoneHour > 23 || zoneMinute! > 59)) return false;
  return true;
}

/** The earliest date of birth taken: over 130 years before now is a typing error. */
export const EARLIEST_DATE_OF_BIRTH = '1885-01-01';
export const DATE_OF_BIRTH_RANGE_MESSAGE = `Date of birth must be between ${EARLIEST_DATE_OF_BIRTH} and today`;

/** Fourteen hours east of Greenwich the day turns first: no place on earth is later. */
const LATEST_ZONE_OFFSET_MS = 14 * 60 * 60 * 1000;

/**
 * Whether a date of birth lies between the earliest date taken and today,
 * compared by calendar date: today is today somewhere, whatever the clock's zone.
 */
export function isPlausibleDateOfBirth(date: string | Date, now: number = Date.now()): boolean {
  const day = typeof date === 'string' ? date.slice(0, 10) : isoDay(date.getTime());
  if (day === undefined) return false;
  return day >= EARLIEST_DATE_OF_BIRTH && day <= isoDay(now + LATEST_ZONE_OFFSET_MS)!;
}

function isoDay(time: number): string | undefined {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? undefined : date.toISOString().slice(0, 10);
}
