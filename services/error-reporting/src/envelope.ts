// The error-reporting SDK sends newline-separated envelopes: an envelope header
// line, then for each item a header line and a payload. A payload whose header
// carries `length` is exactly that many bytes (replay recordings are binary);
// otherwise it runs to the next newline.

export interface EnvelopeItem {
  header: Record<string, unknown>;
  /** The payload parsed as JSON when it is JSON, else its UTF-8 text. */
  payload: unknown;
  /** The payload's raw bytes. */
  raw: Buffer;
}

export interface Envelope {
  header: Record<string, unknown>;
  items: EnvelopeItem[];
}

function lineEnd(data: Buffer, from: number): number {
  const index = data.indexOf(0x0a, from);
  return index === -1 ? data.length : index;
}

function parseJsonObject(text: string, what: string): Record<string, unknown> {
  const value: unknown = JSON.parse(text);
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new Error(`${what} is not a JSON object`);
  }
  return value as Record<string, unknown>;
}

function parsePayload(raw: Buffer): unknown {
  const text = raw.toString('utf8');
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function parseEnvelope(data: Buffer): Envelope {
  let position = lineEnd(data, 0);
  const header = parseJsonObject(data.subarray(0, position).toString('utf8'), 'envelope header');
  position += 1;
  const items: EnvelopeItem[] = [];
  while (position < data.length) {
    const headerEnd = lineEnd(data, position);
    const headerText = data.subarray(position, headerEnd).toString('utf8').trim();
    position = headerEnd + 1;
    if (headerText === '') continue;
    const itemHeader = parseJsonObject(headerText, 'item header');
    const length = itemHeader.length;
    let raw: Buffer;
    if (typeof length === 'number') {
      if (!Number.isInteger(length) || length < 0 || position + length > data.length) {
        throw new Error('item length runs past the envelope');
      }
      raw = data.subarray(position, position + length);
      position += length + 1;
    } else {
      const payloadEnd = lineEnd(data, position);
      raw = data.subarray(position, payloadEnd);
      position = payloadEnd + 1;
    }
    items.push({ header: itemHeader, payload: parsePayload(raw), raw: Buffer.from(raw) });
  }
  return { header, items };
}
