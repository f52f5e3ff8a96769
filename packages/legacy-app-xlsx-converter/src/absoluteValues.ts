import type { WorkBook } from '@e965/xlsx';
import { SCAN_LIMITS } from '@quorvane/common';
import { firstSheetRows } from './workbook';

export const NUM_ELECTRODES = 7;

export type AbsoluteValuesTable = number[][];

const ABSOLUTE_VALUES_LABEL = 'absolute values';
// The leading decimal number of a text, as the legacy software wrote it.
const LEADING_DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

function isText(value: unknown): value is string {
  return typeof value === 'string';
}

function findAbsoluteValuesRow(rows: unknown[][]): number {
  const index = rows.findIndex((row) => {
    const label = row?.[0];
    return isText(label) && label.toLowerCase().includes(ABSOLUTE_VALUES_LABEL);
  });
  if (index < 0) throw new Error("Failed to find start of 'absolute values' in sheet!");
  return index;
}

function checkHeadings(rows: unknown[][], start: number): void {
  for (let i = 1; i <= NUM_ELECTRODES; i++) {
    const heading = rows[start + 1]?.[i];
    if (!isText(heading) || !heading.includes(`F${i}`)) {
      throw new Error(`Expected cell to have heading for F${i} at spreadsheet index (${start + 1}, ${i})`);
    }
  }
  for (let i = 1; i <= NUM_ELECTRODES; i++) {
    const heading = rows[start + 1 + i]?.[0];
    if (!isText(heading) || !heading.includes(`B${i}`)) {
      throw new Error(`Expected cell to have heading for B${i} at spreadsheet index (${start + 1 + i}, 0)`);
    }
  }
}

function readCell(value: unknown, front: number, back: number): number {
  const place = `F${front + 1}/B${back + 1}`;
  let number: number;
  if (typeof value === 'number' && !Number.isNaN(value)) {
    number = value;
  } else if (isText(value)) {
    const leading = LEADING_DECIMAL.exec(value.trim());
    if (!leading) {
      throw new TypeError(`Failed to parse value for data matrix at ${place}. Failed to parse string as float!`);
    }
    // Math.round takes halves towards plus infinity, as the legacy software did.
    number = Math.round(Number(leading[0]));
  } else {
    throw new TypeError(`Failed to parse value for data matrix at ${place}! Unexpected type.`);
  }
  // "1e999" reads as Infinity, which JSON would write as null: a corrupt scan.
  if (!Number.isFinite(number)) {
    throw new RangeError(`Failed to parse value for data matrix at ${place}! Value is not a finite number.`);
  }
  // A scan's readings lie within the range every scan is held to.
  if (Math.abs(number) > SCAN_LIMITS.maxSampleValue) {
    throw new RangeError(
      `Failed to parse value for data matrix at ${place}! Value is beyond ${SCAN_LIMITS.maxSampleValue} either way.`,
    );
  }
  return number;
}

/** The 7 x 7 table of absolute values, indexed [front][back]. */
export function parseAbsoluteValuesFromSpreadsheet(workbook: WorkBook, debug = false): AbsoluteValuesTable {
  const rows = firstSheetRows(workbook);
  if (rows.length === 0 || !Array.isArray(rows[0]) || rows[0].length === 0) {
    throw new Error('Expected sheet to have been converted to array structure!');
  }
  if (debug) console.log('[legacy-app-xlsx-converter] rows:', rows);
  const start = findAbsoluteValuesRow(rows);
  checkHeadings(rows, start);
  const table: AbsoluteValuesTable = [];
  for (let front = 0; front < NUM_ELECTRODES; front++) {
    const column: number[] = [];
    for (let back = 0; back < NUM_ELECTRODES; back++) {
      column.push(readCell(rows[start + 2 + back]?.[1 + front], front, back));
    }
    table.push(column);
  }
  return table;
}
