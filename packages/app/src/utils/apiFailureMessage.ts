/**
 * The message of a failed call, as a person can read it. The API server
 * refuses an input that breaks a record's rules with its schema's issues as
 * JSON text; their own messages are what the user needs to see.
 */
export function apiFailureMessage(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : String(failure);
  if (!message.startsWith('[')) return message;
  let issues: unknown;
  try {
    issues = JSON.parse(message);
  } catch {
    return message;
  }
  if (!Array.isArray(issues) || issues.length === 0) return message;
  const texts = issues.map((issue) => (issue as { message?: unknown } | null)?.message);
  if (!texts.every((text): text is string => typeof text === 'string')) return message;
  return [...new Set(texts)].join('; ');
}
