import { captureException } from '@sentry/react';

/** Hands a failure to error reporting; a failure of the report itself must never hide the original one. */
export function reportError(error: unknown): void {
  try {
    captureException(error);
  } catch {
    // ignored on purpose
  }
}

/** The text of a failure: an error's message, a bare text, or an object's text field `message`. */
export function failureMessage(failure: unknown): string | undefined {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  if (typeof failure === 'object' && failure !== null && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return undefined;
}
