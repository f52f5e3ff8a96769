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
