import { z } from 'zod';

/**
 * The rules every text of a record follows: one limit per kind of field, the
 * same in the forms, on the server and in the legacy conversion; text that is
 * valid Unicode; and, for names, something a reader can see.
 */

/** Lengths count UTF-16 code units, as the forms' and the server's checks both do. */
export const TEXT_LIMITS = {
  /** The longest address a mail system takes (RFC 5321's path less its brackets). */
  email: 254,
  phone: 32,
  occupation: 128,
  /** An identity provider's subject ("auth0|" and the provider's id). */
  identitySubject: 256,
  sessionNotes: 1024,
  profileName: 64,
  /** Short texts a form takes as typed, such as "72kg" or "1990-05-01T00:00:00.000Z". */
  shortEntry: 32,
  /** A text chosen from a short list of views, such as a graph's view mode. */
  viewMode: 64,
} as const;

export const NOT_UNICODE_MESSAGE = 'Text must be valid Unicode (it holds a broken character)';

/** A UTF-16 surrogate without its partner: no character, and written back as U+FFFD. */
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

export function isWellFormedText(text: string): boolean {
  return !LONE_SURROGATE.test(text);
}

/** C0 and C1 controls (tab, line feed and NUL among them) and the line and paragraph separators. */
const CONTROL_CHARACTER = /[\p{Cc}\u2028\u2029]/u;

export function hasControlCharacter(text: string): boolean {
  return CONTROL_CHARACTER.test(text);
}

/** Letters and symbols that draw nothing: the Hangul fillers and the braille blank. */
const BLANK_LETTERS = /[\u115F\u1160\u3164\uFFA0\u2800]/gu;
/** Letters, digits, punctuation and symbols; a combining mark alone shows on nothing. */
const VISIBLE = /[\p{L}\p{N}\p{P}\p{S}]/u;

/**
 * Whether the text shows at least one character. Spaces, zero-width spaces,
 * direction marks, soft hyphens and the other format characters show nothing,
 * nor do the fillers above: a name of those alone names no one.
 */
export function hasVisibleCharacter(text: string): boolean {
  return VISIBLE.test(text.replace(BLANK_LETTERS, ''));
}

/** A text of at most `max` code units, refused when it is not valid Unicode. */
export function boundedText(max: number, tooLongMessage?: string) {
  return z
    .string()
    .max(max, tooLongMessage)
    .refine(isWellFormedText, NOT_UNICODE_MESSAGE);
}

/**
 * The one rule for a name: a text that shows a character and holds no control
 * character. `label` starts the messages ("Clinic name must not be blank").
 * Texts shorter than `blankFrom` are left to the schema's own length checks,
 * so a too-short name reads one message, not two.
 */
export function withNameRule(schema: z.ZodString, label: string, { blankFrom = 0 } = {}) {
  const isBlank = (text: string) => text.length >= blankFrom && !hasVisibleCharacter(text);
  return (
    schema
      .refine(isWellFormedText, NOT_UNICODE_MESSAGE)
      .refine((text) => !isBlank(text), `${label} must not be blank`)
      // A blank name reads one message, even when its blanks include a tab.
      .refine((text) => isBlank(text) || !hasControlCharacter(text), `${label} must not hold control characters`)
  );
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/** The first character as a reader sees it (an emoji with its modifiers, a letter with its accents). */
export function firstCharacter(text: string): string {
  for (const { segment } of graphemes.segment(text)) return segment;
  return '';
}

/**
 * Where a value arrives from outside (a request), every text in it, keys
 * included, must be valid Unicode. The walk keeps its own list, so no value,
 * however deep, exhausts the stack; it stops at the first broken text.
 */
export function findIllFormedText(value: unknown): string | undefined {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const node = pending.pop();
    if (typeof node === 'string') {
      if (!isWellFormedText(node)) return node;
    } else if (Array.isArray(node)) {
      for (const item of node) pending.push(item);
    } else if (typeof node === 'object' && node !== null) {
      for (const [key, item] of Object.entries(node)) {
        if (!isWellFormedText(key)) return key;
        pending.push(item);
      }
    }
  }
  return undefined;
}
