// JSON.parse reads a number too large for a double (1e400) as Infinity, and
// Infinity written back as text is "null": an error about such a value would
// name something the file does not hold. The import parses its files here, so
// a reader can name the value as the file wrote it.

/** Holder (object or array) to key to the literal text of a number that did not fit a double. */
const oversizedNumbers = new WeakMap<object, Map<string, string>>();

/** The number literals of a JSON text, in document order (strings skipped). */
function numberLiterals(text: string): string[] {
  const literals: string[] = [];
  const number = /-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
  let i = 0;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    if (c === 0x22 /* " */) {
      i++;
      while (i < text.length && text.charCodeAt(i) !== 0x22) i += text.charCodeAt(i) === 0x5c /* \ */ ? 2 : 1;
      i++;
    } else if (c === 0x2d /* - */ || (c >= 0x30 && c <= 0x39)) {
      number.lastIndex = i;
      const match = number.exec(text);
      if (!match) return literals;
      literals.push(match[0]);
      i = number.lastIndex;
    } else {
      i++;
    }
  }
  return literals;
}

/**
 * JSON.parse, remembering the literal text of every number that became
 * Infinity or -Infinity. Numbers are leaves, and the reviver meets leaves in
 * document order, so the n-th number it sees is the n-th literal of the text;
 * when the two counts differ (an object with a repeated key) nothing is kept.
 */
export function parseLegacyJson(file: string): unknown {
  // A byte-order mark may open a UTF-8 file; it is no part of the JSON.
  const text = file.startsWith('\uFEFF') ? file.slice(1) : file;
  const oversized: { holder: object; key: string; index: number }[] = [];
  let numbers = 0;
  const value = JSON.parse(text, function (this: object, key: string, item: unknown) {
    if (typeof item === 'number') {
      if (!Number.isFinite(item)) oversized.push({ holder: this, key, index: numbers });
      numbers++;
    }
    return item;
  }) as unknown;
  if (oversized.length === 0) return value;
  const literals = numberLiterals(text);
  if (literals.length !== numbers) return value;
  for (const { holder, key, index } of oversized) {
    const keys = oversizedNumbers.get(holder) ?? new Map<string, string>();
    keys.set(key, literals[index]);
    oversizedNumbers.set(holder, keys);
  }
  return value;
}

/** The literal text of an oversized number at holder[key], when parseLegacyJson read it. */
export function oversizedNumberLiteral(holder: object, key: string | number): string | undefined {
  return oversizedNumbers.get(holder)?.get(String(key));
}
