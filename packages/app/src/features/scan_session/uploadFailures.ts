import { failureMessage } from './reportError';

/**
 * Answers with which the server refuses a call for good: sending the same
 * scan or tag again gets the same answer. Anything else (no answer, a server
 * fault, an expired sign-in, too many requests) may pass on a later try.
 */
const REFUSED_FOR_GOOD = new Set([
  'BAD_REQUEST',
  'PARSE_ERROR',
  'FORBIDDEN',
  'NOT_FOUND',
  'METHOD_NOT_SUPPORTED',
  'CONFLICT',
  'PRECONDITION_FAILED',
  'PAYLOAD_TOO_LARGE',
  'UNSUPPORTED_MEDIA_TYPE',
  'UNPROCESSABLE_CONTENT',
  'NOT_IMPLEMENTED',
]);

function errorCode(failure: unknown): unknown {
  if (typeof failure !== 'object' || failure === null) return undefined;
  const data = (failure as { data?: unknown }).data;
  return typeof data === 'object' && data !== null ? (data as { code?: unknown }).code : undefined;
}

/** Why the server refused the call for good, or undefined when a later try may pass. */
export function refusalReason(failure: unknown): string | undefined {
  const code = errorCode(failure);
  if (typeof code !== 'string' || !REFUSED_FOR_GOOD.has(code)) return undefined;
  return failureMessage(failure) || code;
}

/** The longest an upload loop waits for one call before counting it failed, so the loop goes on. */
export const UPLOAD_CALL_TIME_LIMIT_MS = 30_000;

/** The call's outcome, or a failure when it has not settled within `ms`. */
export function withTimeLimit<T>(call: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} got no answer within ${ms} ms`)), ms);
  });
  return Promise.race([call, limit]).finally(() => clearTimeout(timer));
}
