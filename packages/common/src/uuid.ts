const UUID_FORM = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export type UUIDGenerator = () => string;
export type UUIDValidator = (candidate: string) => boolean;

/**
 * Version 4 from the platform's cryptographic source. getRandomValues is used
 * rather than randomUUID because the latter is missing outside secure contexts
 * in some web views.
 */
function randomUUIDv4(): string {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function hasUUIDForm(candidate: string): boolean {
  return UUID_FORM.test(candidate);
}

export class UUID_Utils {
  private readonly generator: UUIDGenerator;
  private readonly validator: UUIDValidator;

  constructor(uuid_generator?: UUIDGenerator, uuid_validator?: UUIDValidator) {
    if (uuid_generator === undefined) {
      this.generator = randomUUIDv4;
    } else if (typeof uuid_generator === 'function') {
      this.generator = uuid_generator;
    } else {
      console.error('Invalid UUID generator received by UUID_Utils: ', uuid_generator);
      throw new Error('Invalid UUID generator received by UUID_Utils');
    }
    this.validator = typeof uuid_validator === 'function' ? uuid_validator : hasUUIDForm;
  }

  generate(): string {
    const id: unknown = this.generator();
    if (typeof id !== 'string') {
      throw new Error('[UUID_Utils] Expected UUID generator function to produce a string');
    }
    return id;
  }

  validate(candidate: unknown): boolean {
    if (typeof candidate !== 'string') return false;
    try {
      return Boolean(this.validator(candidate));
    } catch {
      return false;
    }
  }

  private static readonly defaults = new UUID_Utils();

  static generate(): string {
    return UUID_Utils.defaults.generate();
  }

  static validate(candidate: unknown): boolean {
    return UUID_Utils.defaults.validate(candidate);
  }
}

/** A new random version-4 UUID. */
export function uuid(): string {
  return UUID_Utils.generate();
}
