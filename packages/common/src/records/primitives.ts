import { z } from 'zod';

/** Any UUID text (8-4-4-4-12 hex digits, either case, any version). */
export const uuidSchema = z.string().uuid();

/** Milliseconds since the Unix epoch, as a whole number that a double holds exactly. */
export const timeSchema = z.number().int().nonnegative().max(Number.MAX_SAFE_INTEGER);

export const hexColorSchema = z
  .string()
  .regex(/^#[0-9a-fA-F]{3,8}$/, 'Please pass a valid hexadecimal color string');

/**
 * One of a fixed list of texts. With a message of its own, every failure
 * (a missing value included) reads that message; without one a missing value
 * reads "Required" and anything else "Invalid input". Unlike a refinement, a
 * mismatch aborts the enclosing record, so checks across its fields never see
 * an unknown choice.
 */
export function choiceSchema<const T extends readonly [string, ...string[]]>(
  values: T,
  message?: string,
) {
  const options = values as unknown as [T[number], ...T[number][]];
  if (message !== undefined) return z.enum(options, { message });
  return z.enum(options, {
    errorMap: (issue, ctx) =>
      issue.code === z.ZodIssueCode.invalid_type && ctx.data === undefined
        ? { message: 'Required' }
        : { message: 'Invalid input' },
  });
}

/**
 * A field that must be present but whose form is checked elsewhere (by a
 * record-level check). Absence aborts the record like any missing field.
 */
export function requiredValue<T = unknown>() {
  return z.unknown().superRefine((value, ctx) => {
    if (value === undefined) {
      ctx.addIssue({
        code: z.ZodIssueCode.invalid_type,
        expected: z.ZodParsedType.unknown,
        received: z.ZodParsedType.undefined,
        fatal: true,
      });
    }
  }) as unknown as z.ZodType<T, z.ZodTypeDef, T>;
}
