import { describe, expect, it } from 'vitest';
import { convertedFileName } from './convertedFileName';

describe('the converted file name', () => {
  it.each<[string | undefined, string]>([
    ['scan.xlsx', 'scan_converted.json'],
    ['Old Scan.XLSX', 'Old Scan_converted.json'],
    ['a.xlsx.xlsx', 'a.xlsx_converted.json'],
    // Without the ending the name gains one: the saved file must never replace the chosen one.
    ['scan', 'scan_converted.json'],
    ['scan.json', 'scan.json_converted.json'],
    ['scan.xlsm', 'scan.xlsm_converted.json'],
    [undefined, 'converted_data_matrix.json'],
  ])('%j gives %j', (chosen, expected) => {
    expect(convertedFileName(chosen)).toBe(expected);
  });
});
