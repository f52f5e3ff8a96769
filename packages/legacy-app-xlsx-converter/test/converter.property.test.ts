import { dataMatrixSchema } from '@quorvane/common';
import { propertyRuns, propertyTimeout } from '@quorvane/common/test/properties.ts';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { convertLegacyXlsxScanFormatToModernXlsxFormatFromBuffer as convert } from '../src/browser_entrypoint';
import { legacyWorkbook, type Cell } from './workbookFixtures';

// Random legacy workbooks: where the table sits, what stands before it, and
// what each value cell holds. A conversion either gives every pair the value
// its cell stands for, or fails with one of the converter's own messages.

const value = fc.oneof(
  // Readings within the range every scan is held to; beyond it, see the test below.
  fc.double({ noNaN: true, min: -1_000_000, max: 1_000_000 }).map((n) => (n === 0 ? 0 : n)), // a sheet has no -0
  fc.integer({ min: -1_000_000, max: 1_000_000 }),
  fc.integer({ min: 0, max: 2_000 }).map((n) => n / 4), // halves and quarters
);
/** A cell as the legacy software may have stored a value: a number, or the number as text. */
const valueCell = fc.oneof(
  { weight: 3, arbitrary: value.map((n): Cell => n) },
  { weight: 2, arbitrary: fc.tuple(value, fc.constantFrom('', ' ', '  '), fc.constantFrom('', ' mV', ' ')).map(([n, before, after]): Cell => `${before}${n}${after}`) },
);
/** Anything else a cell might hold, including what must be refused. */
const strayCell: fc.Arbitrary<Cell> = fc.oneof(fc.string(), fc.boolean(), fc.constant(null), fc.double(), fc.constantFrom('n/a', '1e999', '-', '.5', '+7', 'Infinity'));
const origin = fc.tuple(fc.constantFrom('A', 'B', 'C', 'K'), fc.integer({ min: 1, max: 12 })).map(([c, r]) => `${c}${r}`);
// Notes above the table (a blank first row is refused by design, so each note has a text first).
const rowsBefore = fc.array(
  fc.array(strayCell.filter((cell) => !(typeof cell === 'string' && /absolute values/i.test(cell))), { maxLength: 4 }).map((row): Cell[] => ['Patient notes', ...row]),
  { maxLength: 3 },
);

/** What a value cell stands for: numbers unchanged, texts rounded (halves up). */
function expectedValue(cell: Cell): number {
  if (typeof cell === 'number') return cell;
  return Math.round(Number(String(cell).trim().replace(/ mV$/, '')));
}

const MESSAGES = [
  /^Invalid workbook structure!$/,
  /^Expected sheet to have been converted to array structure!$/,
  /^Failed to find start of 'absolute values' in sheet!$/,
  /^Expected cell to have heading for [FB][1-7] at spreadsheet index \(\d+, \d+\)$/,
  /^Failed to parse value for data matrix at F[1-7]\/B[1-7]\. Failed to parse string as float!$/,
  /^Failed to parse value for data matrix at F[1-7]\/B[1-7]! Unexpected type\.$/,
  /^Failed to parse value for data matrix at F[1-7]\/B[1-7]! Value is not a finite number\.$/,
  /^Failed to parse value for data matrix at F[1-7]\/B[1-7]! Value is beyond 1000000 either way\.$/,
];

describe('legacy spreadsheet conversion of random workbooks', () => {
  it('gives each pair five samples of the value its cell stands for', () => {
    fc.assert(
      fc.property(
        fc.array(fc.array(valueCell, { minLength: 7, maxLength: 7 }), { minLength: 7, maxLength: 7 }),
        origin,
        rowsBefore,
        (values, at, before) => {
          const json = convert(legacyWorkbook({ values, origin: at, rowsBefore: before })).toJSON();
          expect(dataMatrixSchema.safeParse(json).success).toBe(true);
          for (let front = 0; front < 7; front++) {
            for (let back = 0; back < 7; back++) {
              const want = expectedValue(values[back][front]);
              expect(json.matrix[front][back]).toEqual(Array(5).fill({ sample_value: want }));
            }
          }
          // What is written is what is read back from the saved file.
          const text = JSON.stringify(json);
          expect(JSON.stringify(JSON.parse(text))).toBe(text);
        },
      ),
      { numRuns: propertyRuns(40) },
    );
  }, propertyTimeout(30_000));

  it('refuses a workbook with stray cells only with its own messages, and never keeps a value JSON cannot carry', () => {
    const headings = fc.array(fc.oneof(fc.constantFrom('F1', 'F2', 'B1', 'x'), fc.string(), fc.constant(null)), { minLength: 7, maxLength: 7 });
    fc.assert(
      fc.property(
        fc.array(fc.array(fc.oneof(valueCell, strayCell), { minLength: 0, maxLength: 8 }), { minLength: 0, maxLength: 8 }),
        fc.option(headings, { nil: undefined }),
        fc.option(headings, { nil: undefined }),
        fc.constantFrom('Absolute Values', 'absolute values (mV)', 'Relative Values', ''),
        (values, frontHeadings, backHeadings, label) => {
          let json: unknown;
          try {
            json = convert(legacyWorkbook({ values, frontHeadings, backHeadings, label })).toJSON();
          } catch (error) {
            expect(error).toBeInstanceOf(Error);
            expect(MESSAGES.some((message) => message.test((error as Error).message))).toBe(true);
            return;
          }
          expect(dataMatrixSchema.safeParse(json).success).toBe(true);
          expect(JSON.stringify(json)).not.toContain('null');
        },
      ),
      { numRuns: propertyRuns(40) },
    );
  }, propertyTimeout(30_000));

  it('fails on any bytes that are not a legacy workbook with an error, never anything else', () => {
    const zipHeader = [0x50, 0x4b, 0x03, 0x04];
    fc.assert(
      fc.property(fc.boolean(), fc.uint8Array({ maxLength: 600 }), (asZip, tail) => {
        const bytes = asZip ? new Uint8Array([...zipHeader, ...tail]) : tail;
        expect(() => convert(bytes)).toThrow(Error);
      }),
      { numRuns: propertyRuns(300) },
    );
  }, propertyTimeout(30_000));
});
