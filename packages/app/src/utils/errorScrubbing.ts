// Error reports leave the clinic. Patient details travel in page addresses
// ("/patient?patient_name=..."), the sign-in callback carries `code` and
// `state`, and tokens can appear in addresses, headers and messages; all of it
// is removed from everything handed to error reporting.

export const FILTERED = '[Filtered]';

// Compared without regard to case.
const SENSITIVE_KEYS = [
  'patient_name',
  'patient_sex',
  'fullName',
  'firstName',
  'lastName',
  'sex',
  'dob',
  'email',
  'phone',
  'code',
  'state',
  'access_token',
  'id_token',
  'refresh_token',
  'token',
  'client_secret',
  'authorization',
];

const keyAlternatives = SENSITIVE_KEYS.join('|');
// key=value in an address or query text, bounded so "postcode=" is left alone.
// The value runs to the next parameter, fragment, line end or quote: a decoded
// address keeps its blanks ("patient_name=Alice Walker"), so a blank does not
// end it; a message that goes on after the value loses the rest of its line.
const QUERY_PARAMETER = new RegExp(`(^|[?&#;\\s])(${keyAlternatives})=([^&#\\r\\n"'<>]*)`, 'gi');
// The same inside a percent-encoded address, e.g. a return address in a parameter.
const ENCODED_QUERY_PARAMETER = new RegExp(`(%3F|%26|%23)(${keyAlternatives})%3D((?:(?!%26|%23)[^&#\\s"'<>])*)`, 'gi');
// "key": "value" in JSON written into a message.
const JSON_PROPERTY = new RegExp(`("(?:${keyAlternatives})"\\s*:\\s*)"(?:[^"\\\\]|\\\\.)*"`, 'gi');
const BEARER = /\b(Bearer)\s+[A-Za-z0-9._~+/=-]+/gi;
const JWT = /\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g;

const SENSITIVE_KEYS_LOWER = new Set(SENSITIVE_KEYS.map((key) => key.toLowerCase()));

export function isSensitiveKey(key: string): boolean {
  return SENSITIVE_KEYS_LOWER.has(key.toLowerCase());
}

export function scrubText(text: string): string {
  return text
    .replace(QUERY_PARAMETER, `$1$2=${FILTERED}`)
    .replace(ENCODED_QUERY_PARAMETER, `$1$2%3D${FILTERED}`)
    .replace(JSON_PROPERTY, `$1"${FILTERED}"`)
    .replace(BEARER, `$1 ${FILTERED}`)
    .replace(JWT, FILTERED);
}

function isPlainObject(value: object): value is Record<string, unknown> {
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/**
 * A copy of a JSON-like value with every text scrubbed and the text values of
 * sensitive keys (object properties or [key, value] pairs) replaced.
 */
export function scrubDeep<T>(value: T, seen = new WeakMap<object, unknown>()): T {
  if (typeof value === 'string') return scrubText(value) as T;
  if (typeof value !== 'object' || value === null) return value;
  if (seen.has(value)) return seen.get(value) as T;

  if (Array.isArray(value)) {
    if (value.length === 2 && typeof value[0] === 'string' && typeof value[1] === 'string' && isSensitiveKey(value[0])) {
      return [value[0], FILTERED] as T;
    }
    const copy: unknown[] = [];
    seen.set(value, copy);
    for (const item of value) copy.push(scrubDeep(item, seen));
    return copy as T;
  }
  if (!isPlainObject(value)) return value;

  const copy: Record<string, unknown> = {};
  seen.set(value, copy);
  for (const [key, item] of Object.entries(value)) {
    copy[key] = typeof item === 'string' && isSensitiveKey(key) ? FILTERED : scrubDeep(item, seen);
  }
  return copy as T;
}

type EnvelopeItem = [Record<string, unknown>, unknown];

const utf8 = new TextEncoder();

function scrubItem([header, payload]: EnvelopeItem): EnvelopeItem | undefined {
  let text: string | undefined;
  if (typeof payload === 'string') {
    text = payload;
  } else if (ArrayBuffer.isView(payload)) {
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(payload);
    } catch {
      // Bytes we cannot read could carry anything; they are not sent.
      return undefined;
    }
  } else {
    return [scrubDeep(header), scrubDeep(payload)];
  }
  const scrubbed = scrubText(text);
  const length = typeof header.length === 'number' ? { length: utf8.encode(scrubbed).length } : {};
  return [{ ...scrubDeep(header), ...length }, scrubbed];
}

/**
 * The last check before anything leaves the page: every envelope item, replay
 * recordings included (whose page addresses no SDK hook reaches), is scrubbed;
 * a text item whose size changed gets its new length.
 */
export function scrubEnvelope<E>(envelope: E): E {
  const [headers, items] = envelope as unknown as [Record<string, unknown>, EnvelopeItem[]];
  const kept = items.map(scrubItem).filter((item): item is EnvelopeItem => item !== undefined);
  return [scrubDeep(headers), kept] as unknown as E;
}
