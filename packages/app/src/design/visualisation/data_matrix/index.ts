export { RawDataMatrix, MatrixLayout, type RawDataMatrixProps } from './RawDataMatrix';
export { MatrixCellHoverCard, type MatrixCellHoverCardProps } from './MatrixCellHoverCard';
export { MatrixColorSchemeLegend } from './MatrixColorSchemeLegend';
export {
  DATA_MATRIX_CELL_WIDTH,
  cellContent,
  checkMatrixShape,
  clampCellColors,
  convertSample,
  cssColor,
  formatCellValue,
  pairAt,
  withDisplayDefaults,
  type CellContent,
  type RawDataMatrixDisplayOptions,
} from './matrixCells';
