// @vitest-environment node
import { biometricSchema, dataMatrixSchema } from '@quorvane/common';
import { propertyRuns, propertyTimeout } from '@quorvane/common/test/properties.ts';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseLegacyDate } from './legacyDates';
import { parseLegacyScanData, parsePatientData, parsePractitionerData } from './legacyReaders';
import { LegacyUploadError } from './legacyUploadErrors';
import { patientRecord, practitionerRecord, scanRecord } from './testing/legacyExportFixtures';

// Legacy files come from another program's disk: each reader is given a good
// record with one random fault put into it, and must either read it into
// records the server accepts or refuse it with its own error, never crash
// inside (a TypeError or RangeError is a crash) or let a value through that
// JSON cannot carry.

type Json = unknown;

/** Every place in a record, as the path of keys leading to it. */
function pathsOf(value: Json, at: (string | number)[] = []): (string | number)[][] {
  const here = [at];
  if (Array.isArray(value)) return [...here, ...value.flatMap((item, i) => pathsOf(item, [...at, i]))];
  if (typeof value === 'object' && value !== null) {
    return [...here, ...Object.entries(value).flatMap(([key, item]) => pathsOf(item, [...at, key]))];
  }
  return here;
}

type Fault = { kind: 'replace'; value: Json } | { kind: 'remove' };

function withFault(record: Json, path: (string | number)[], fault: Fault): Json {
  if (path.length === 0) return fault.kind === 'replace' ? fault.value : undefined;
  const copy = structuredClone(record) as Record<string | number, Json>;
  let parent = copy;
  for (const key of path.slice(0, -1)) parent = parent[key] as Record<string | number, Json>;
  const last = path[path.length - 1];
  if (fault.kind === 'replace') parent[last] = fault.value;
  else if (Array.isArray(parent)) parent.splice(Number(last), 1);
  else delete parent[last];
  return copy;
}

// What JSON.parse can hand over, plus the numbers it makes of "1e999" and "-0".
const jsonish: fc.Arbitrary<Json> = fc.oneof(
  fc.jsonValue({ maxDepth: 2 }),
  fc.constantFrom(Infinity, -Infinity, -0, 0, '', 'M', 'F', '2020-02-30', '1999-12-31T23:59:60Z', [], {}),
  fc.double(),
  fc.string(),
);
const fault: fc.Arbitrary<Fault> = fc.oneof(
  fc.record({ kind: fc.constant('replace' as const), value: jsonish }),
  fc.constant({ kind: 'remove' as const }),
);

function faulted(record: Json) {
  const paths = pathsOf(record);
  return fc
    .array(fc.tuple(fc.nat(paths.length - 1), fault), { minLength: 1, maxLength: 3 })
    .map((faults) =>
      faults.reduce<Json>((current, [at, change]) => {
        const livePaths = pathsOf(current);
        return withFault(current, livePaths[at % livePaths.length], change);
      }, record),
    );
}

/** Whether the value comes back unchanged from JSON text, as the upload sends it. */
function survivesJson(value: unknown): boolean {
  return JSON.stringify(JSON.parse(JSON.stringify(value))) === JSON.stringify(value) && !hasNonFinite(value);
}
function hasNonFinite(value: unknown): boolean {
  if (typeof value === 'number') return !Number.isFinite(value);
  if (Array.isArray(value)) return value.some(hasNonFinite);
  if (typeof value === 'object' && value !== null) return Object.values(value).some(hasNonFinite);
  return false;
}

function refusedCleanly(read: () => unknown): unknown {
  try {
    return read();
  } catch (failure) {
    expect(failure).toBeInstanceOf(Error);
    if (!(failure instanceof LegacyUploadError)) {
      expect((failure as Error).constructor).toBe(Error);
    }
    return undefined;
  }
}

describe('legacy readers under faulted records', () => {
  it('practitioner files', () => {
    fc.assert(
      fc.property(faulted(practitionerRecord(1)), (record) => {
        const parsed = refusedCleanly(() => parsePractitionerData(record));
        if (parsed !== undefined) expect(survivesJson(parsed)).toBe(true);
      }),
      { numRuns: propertyRuns(300) },
    );
  }, propertyTimeout(30_000));

  it('patient files: every biometric read passes the biometric schema', () => {
    fc.assert(
      fc.property(faulted(patientRecord(1, 1)), (record) => {
        const parsed = refusedCleanly(() => parsePatientData(record)) as ReturnType<typeof parsePatientData> | undefined;
        if (parsed === undefined) return;
        expect(survivesJson(parsed)).toBe(true);
        for (const biometric of parsed.biometrics) expect(biometricSchema.safeParse(biometric).success).toBe(true);
      }),
      { numRuns: propertyRuns(300) },
    );
  }, propertyTimeout(30_000));

  it('scan files: a scan read is a valid data matrix holding the file\'s samples', () => {
    fc.assert(
      fc.property(faulted(scanRecord(1, 1)), (record) => {
        const parsed = refusedCleanly(() => parseLegacyScanData(record)) as ReturnType<typeof parseLegacyScanData> | undefined;
        if (parsed === undefined) return;
        expect(survivesJson(parsed)).toBe(true);
        expect(dataMatrixSchema.safeParse(parsed.matrix).success).toBe(true);
        const columns = (record as { Data: { Data: { Columns: { Samples: number[] }[][] } } }).Data.Data.Columns;
        parsed.matrix.matrix.forEach((row, f) =>
          row.forEach((pair, b) => expect(pair.map((sample) => sample.sample_value)).toEqual(columns[f][b].Samples)),
        );
      }),
      { numRuns: propertyRuns(300) },
    );
  }, propertyTimeout(30_000));
});

describe('legacy dates', () => {
  it('read any well-formed date-time with a zone as the instant it names, and nothing else as a date', () => {
    const pad = (n: number, width = 2) => String(n).padStart(width, '0');
    const dateTime = fc
      .record({
        year: fc.integer({ min: 1, max: 9999 }),
        month: fc.integer({ min: 1, max: 12 }),
        day: fc.integer({ min: 1, max: 31 }),
        hour: fc.integer({ min: 0, max: 23 }),
        minute: fc.integer({ min: 0, max: 59 }),
        second: fc.integer({ min: 0, max: 59 }),
        ms: fc.integer({ min: 0, max: 999 }),
        offset: fc.integer({ min: -(23 * 60 + 59), max: 23 * 60 + 59 }),
      })
      // Only days the month has.
      .filter(({ year, month, day }) => {
        const probe = new Date(0);
        probe.setUTCFullYear(year, month - 1, day);
        return probe.getUTCDate() === day;
      });
    fc.assert(
      fc.property(dateTime, (t) => {
        const sign = t.offset < 0 ? '-' : '+';
        const zone = `${sign}${pad(Math.floor(Math.abs(t.offset) / 60))}:${pad(Math.abs(t.offset) % 60)}`;
        const text = `${pad(t.year, 4)}-${pad(t.month)}-${pad(t.day)}T${pad(t.hour)}:${pad(t.minute)}:${pad(t.second)}.${pad(t.ms, 3)}${zone}`;
        const utc = new Date(0);
        utc.setUTCFullYear(t.year, t.month - 1, t.day);
        utc.setUTCHours(t.hour, t.minute, t.second, t.ms);
        expect(parseLegacyDate(text)).toBe(utc.getTime() - t.offset * 60_000);
      }),
      { numRuns: propertyRuns(500) },
    );
    fc.assert(
      fc.property(fc.string(), (text) => {
        const read = parseLegacyDate(text);
        if (read !== undefined) expect(Number.isInteger(read)).toBe(true);
      }),
      { numRuns: propertyRuns(500) },
    );
  }, propertyTimeout(30_000));
});
