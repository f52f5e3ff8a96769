export const DEFAULT_CONVERTED_FILE_NAME = 'converted_data_matrix.json';

/**
 * The name the conversion is saved under: a final ".xlsx" (any case) becomes
 * "_converted.json". A name without that ending gets "_converted.json" added,
 * so the saved file is always JSON and never takes the name of the chosen file
 * (in Downloads it would overwrite the original).
 */
export function convertedFileName(chosen: string | undefined): string {
  if (chosen === undefined || chosen === '') return DEFAULT_CONVERTED_FILE_NAME;
  if (/\.xlsx$/i.test(chosen)) return chosen.replace(/\.xlsx$/i, '_converted.json');
  return `${chosen}_converted.json`;
}
