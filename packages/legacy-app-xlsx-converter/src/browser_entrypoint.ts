// Converts a legacy application's workbook into the records the import reads.
export {};
