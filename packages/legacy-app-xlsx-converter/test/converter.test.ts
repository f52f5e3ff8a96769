import { dataMatrixSchema } from '@quorvane/common';
import { describe, expect, it } from 'vitest';
import { convertLegacyXlsxScanFormatToModernXlsxFormatFromBuffer as convert } from '../src/browser_entrypoint';
import {
  defaultValue,
  defaultValues,
  legacySheetRows,
  legacyWorkbook,
  textFileRenamedXlsx,
  workbookBytes,
  workbookWithMissingSheet,
  zipWithoutWorkbook,
  type Cell,
} from './workbookFixtures';

function withCell(back: number, front: number, value: Cell): Cell[][] {
  const values = defaultValues();
  values[back][front] = value;
  return values;
}

describe('converting a legacy scan workbook', () => {
  it('reads the table from a used range that starts at C3: D5 is F1/B1 and J5 is F7/B1', () => {
    const values = defaultValues();
    const matrix = convert(legacyWorkbook({ origin: 'C3', label: 'ABSOLUTE VALUES (mV)', values })).toJSON();
    expect(matrix.matrix).toHaveLength(7);
    for (let front = 0; front < 7; front++) {
      for (let back = 0; back < 7; back++) {
        expect(matrix.matrix[front][back]).toEqual(Array(5).fill({ sample_value: defaultValue(front, back) }));
      }
    }
    expect(matrix.matrix[6][0][0].sample_value).toBe(160.25);
  });

  it('writes the fixed settings in their documented order, no timestamps, and passes the schema', () => {
    const matrix = convert(legacyWorkbook()).toJSON();
    expect(JSON.stringify(matrix.measurement_settings)).toBe(
      '{"num_front_leads":7,"num_back_leads":7,"num_samples_per_pair":5,"commutation_delay_ms":22,' +
        '"input_bus_voltage":1.5,"shunt_resistor":140,"voltage_measurement_scale_factor":0.001,"inter_sample_delay_ms":100}',
    );
    expect(JSON.stringify(matrix)).not.toContain('timestamp_ms');
    expect(dataMatrixSchema.safeParse(matrix).success).toBe(true);
  });

  it.each<[string, Cell, number]>([
    ['a numeric 12.6 keeps its fraction', 12.6, 12.6],
    ['a text 12.6 with spaces is rounded', '  12.6  ', 13],
    ['a text half rounds towards plus infinity', '-2.5', -2],
    ['a text with a unit after its number', '41.5 mV', 42],
    ['zero', 0, 0],
    ['a negative number', -3.5, -3.5],
  ])('value cells: %s', (_, cell, expected) => {
    const matrix = convert(legacyWorkbook({ values: withCell(2, 3, cell) })).toJSON();
    expect(matrix.matrix[3][2]).toEqual(Array(5).fill({ sample_value: expected }));
  });

  it('accepts headings that carry more text and uses the first of two tables', () => {
    const second = legacySheetRows({ values: Array(7).fill(Array(7).fill(1)) });
    const bytes = legacyWorkbook({
      frontHeadings: Array.from({ length: 7 }, (_, i) => `Front F${i + 1} (mV)`),
      rowsBefore: [['Patient', 'Someone'], [], ['Raw samples']],
      rowsAfter: [[], ...second],
    });
    expect(convert(bytes).toJSON().matrix[0][0][0].sample_value).toBe(defaultValue(0, 0));
  });

  it('reads only the first sheet', () => {
    const bytes = workbookBytes([
      ['First', [['Absolute Values'], [null, 'F1']]],
      ['Second', legacySheetRows()],
    ]);
    expect(() => convert(bytes)).toThrow('Expected cell to have heading for F2 at spreadsheet index (1, 2)');
  });

  const missingF1 = Array.from({ length: 7 }, (_, i) => (i === 0 ? 'Front' : `F${i + 1}`));
  const wrongB4 = Array.from({ length: 7 }, (_, i) => (i === 3 ? 'B9' : `B${i + 1}`));
  it.each<[string, Uint8Array, string]>([
    ['plain text renamed .xlsx', textFileRenamedXlsx(), 'The chosen file is not an .xlsx workbook!'],
    ['no bytes at all', new Uint8Array(), 'The chosen file is not an .xlsx workbook!'],
    ['a ZIP archive that holds no workbook', zipWithoutWorkbook(), 'Unsupported ZIP file'],
    ['a workbook whose first sheet is missing', workbookWithMissingSheet(), 'Invalid workbook structure!'],
    ['an empty first row', workbookBytes([['S', [[], ...legacySheetRows()]]]), 'Expected sheet to have been converted to array structure!'],
    ['no absolute values row', legacyWorkbook({ label: 'Relative values' }), "Failed to find start of 'absolute values' in sheet!"],
    ['F1 missing from the heading row', legacyWorkbook({ frontHeadings: missingF1, rowsBefore: [['x']] }), 'Expected cell to have heading for F1 at spreadsheet index (2, 1)'],
    ['a wrong back heading', legacyWorkbook({ backHeadings: wrongB4 }), 'Expected cell to have heading for B4 at spreadsheet index (5, 0)'],
    ['a missing back heading row', workbookBytes([['S', legacySheetRows().slice(0, 5)]]), 'Expected cell to have heading for B4 at spreadsheet index (5, 0)'],
    ['a text without a number', legacyWorkbook({ values: withCell(1, 0, 'n/a') }), 'Failed to parse value for data matrix at F1/B2. Failed to parse string as float!'],
    ['the text NaN', legacyWorkbook({ values: withCell(0, 4, 'NaN') }), 'Failed to parse value for data matrix at F5/B1. Failed to parse string as float!'],
    ['an empty cell', legacyWorkbook({ values: withCell(6, 6, null) }), 'Failed to parse value for data matrix at F7/B7! Unexpected type.'],
    ['a boolean cell', legacyWorkbook({ values: withCell(0, 0, true) }), 'Failed to parse value for data matrix at F1/B1! Unexpected type.'],
    ['a huge number as text', legacyWorkbook({ values: withCell(5, 2, '1e999') }), 'Failed to parse value for data matrix at F3/B6! Value is not a finite number.'],
    ['a number past the readings range', legacyWorkbook({ values: withCell(2, 3, 1_000_001) }), 'Failed to parse value for data matrix at F4/B3! Value is beyond 1000000 either way.'],
    ['a text past the readings range', legacyWorkbook({ values: withCell(2, 3, '-2e6') }), 'Failed to parse value for data matrix at F4/B3! Value is beyond 1000000 either way.'],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => convert(bytes)).toThrow(message);
  });

  it('stops at the first bad cell in front-then-back order', () => {
    const values = withCell(0, 1, 'bad');
    values[3][0] = 'worse';
    expect(() => convert(legacyWorkbook({ values }))).toThrow('at F1/B4.');
  });
});
