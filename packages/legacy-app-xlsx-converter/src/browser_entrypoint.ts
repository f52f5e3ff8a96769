import type { DataMatrix } from '@quorvane/common';
import { parseAbsoluteValuesFromSpreadsheet } from './absoluteValues';
import { createModernJsonQuorvaneDataMatrixFrom7x7 } from './modernMatrix';
import { loadXlsxFileFrombuffer } from './workbook';

/**
 * Turns the bytes of a legacy scan workbook into a data matrix of the current
 * format. Throws with a message the converter screen can show.
 */
export function convertLegacyXlsxScanFormatToModernXlsxFormatFromBuffer(
  xlsxBuffer: ArrayBuffer | Uint8Array,
): DataMatrix {
  const workbook = loadXlsxFileFrombuffer(xlsxBuffer);
  const table = parseAbsoluteValuesFromSpreadsheet(workbook);
  return createModernJsonQuorvaneDataMatrixFrom7x7(table);
}
