import { read, utils, type WorkBook } from '@e965/xlsx';

export const INVALID_WORKBOOK_STRUCTURE_MESSAGE = 'Invalid workbook structure!';
export const NOT_A_WORKBOOK_MESSAGE = 'The chosen file is not an .xlsx workbook!';

// Every .xlsx file is a ZIP archive, and a ZIP archive begins with a local file
// header. The reader itself takes anything (plain text becomes a one-sheet
// workbook), so without this check a renamed text file would "convert".
const ZIP_LOCAL_FILE_HEADER = [0x50, 0x4b, 0x03, 0x04];

function isZipArchive(bytes: Uint8Array): boolean {
  return ZIP_LOCAL_FILE_HEADER.every((byte, index) => bytes[index] === byte);
}

function asBytes(xlsxBuffer: ArrayBuffer | Uint8Array): Uint8Array {
  return xlsxBuffer instanceof Uint8Array ? xlsxBuffer : new Uint8Array(xlsxBuffer);
}

/** At least one sheet, the first named, and a sheet of that name present. */
export function validateWorkbook(workbook: WorkBook): boolean {
  const first = workbook.SheetNames?.[0];
  return typeof first === 'string' && first.length > 0 && workbook.Sheets?.[first] !== undefined;
}

export function loadXlsxFileFrombuffer(xlsxBuffer: ArrayBuffer | Uint8Array): WorkBook {
  const bytes = asBytes(xlsxBuffer);
  if (!isZipArchive(bytes)) throw new Error(NOT_A_WORKBOOK_MESSAGE);
  const workbook = read(bytes, { type: 'array', dense: false });
  if (!validateWorkbook(workbook)) throw new Error(INVALID_WORKBOOK_STRUCTURE_MESSAGE);
  return workbook;
}

/** The first sheet's used range as rows of raw cell values, empty rows kept. */
export function firstSheetRows(workbook: WorkBook): unknown[][] {
  if (!validateWorkbook(workbook)) throw new Error(INVALID_WORKBOOK_STRUCTURE_MESSAGE);
  const sheet = workbook.Sheets[workbook.SheetNames[0]];
  return utils.sheet_to_json<unknown[]>(sheet, { header: 1, raw: true, blankrows: true });
}
