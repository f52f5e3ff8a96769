/**
 * How many cases a property test tries: its own default in the test command,
 * or QUORVANE_PROPERTY_RUNS for a long run, e.g.
 * `QUORVANE_PROPERTY_RUNS=20000 npx vitest run --project common property`.
 */
export function propertyRuns(fallback: number): number {
  const asked = Number(process.env.QUORVANE_PROPERTY_RUNS);
  return Number.isInteger(asked) && asked > 0 ? asked : fallback;
}

/** A property test's time limit: its own in the test command, an hour for a long run. */
export function propertyTimeout(fallback: number): number {
  return process.env.QUORVANE_PROPERTY_RUNS ? 3_600_000 : fallback;
}
