const HEX = /^#?([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/** "#ABC" -> "#aabbccff"; any hex form becomes lower-case #rrggbbaa. Null for a text that is no hex colour. */
export function toEightDigitHex(color: string): string | null {
  const match = HEX.exec(color.trim());
  if (!match) return null;
  let digits = match[1].toLowerCase();
  if (digits.length <= 4) digits = [...digits].map((digit) => digit + digit).join('');
  if (digits.length === 6) digits += 'ff';
  return `#${digits}`;
}

/** A chosen colour as reported to callers: #rrggbb, lower case, opacity dropped. */
export function toOpaqueSixDigitHex(color: string): string | null {
  const full = toEightDigitHex(color);
  return full === null ? null : full.slice(0, 7);
}
