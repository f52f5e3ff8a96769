import type { DataMatrix, DataMatrixSummaryStats } from '@quorvane/common';
import { useMemo, type CSSProperties } from 'react';
import { MatrixCellHoverCard } from './MatrixCellHoverCard';
import {
  cellContent,
  checkMatrixShape,
  clampCellColors,
  cssColor,
  pairAt,
  withDisplayDefaults,
  type RawDataMatrixDisplayOptions,
  type ResolvedDisplayOptions,
} from './matrixCells';

export interface RawDataMatrixProps {
  dataMatrix: DataMatrix;
  displayOptions?: RawDataMatrixDisplayOptions;
}

/** One scan as a grid of its electrode pairs, coloured by the chosen scheme. */
export function RawDataMatrix({ dataMatrix, displayOptions }: RawDataMatrixProps) {
  const options = withDisplayDefaults(displayOptions);
  const { fronts, backs } = checkMatrixShape(dataMatrix);
  const stats = useMemo(() => dataMatrix.summary_stats, [dataMatrix]);
  return <MatrixLayout dataMatrix={dataMatrix} options={options} stats={stats} fronts={fronts} backs={backs} />;
}

interface MatrixLayoutProps {
  dataMatrix: DataMatrix;
  options: ResolvedDisplayOptions;
  stats: DataMatrixSummaryStats;
  fronts: number;
  backs: number;
}

export function MatrixLayout({ dataMatrix, options, stats, fronts, backs }: MatrixLayoutProps) {
  const { cell_width, ensure_square_cells, orientation } = options;
  const frontOnTop = orientation !== 'back_on_top';
  const columns = frontOnTop ? fronts : backs;
  const rows = frontOnTop ? backs : fronts;
  const columnPrefix = frontOnTop ? 'F' : 'B';
  const rowPrefix = frontOnTop ? 'B' : 'F';
  const size: CSSProperties = { width: cell_width, minWidth: cell_width, height: ensure_square_cells ? cell_width : undefined };
  return (
    <div className="flex w-full flex-col" data-testid="raw-data-matrix">
      <div
        id={`matrix-x-axis-header-${frontOnTop ? 'front' : 'back'}-${columns}`}
        className="flex flex-row [justify-content:safe_center]"
      >
        <div style={{ width: cell_width, minWidth: cell_width }} />
        {Array.from({ length: columns }, (_, x) => (
          <div
            key={x}
            className="text-center font-bold"
            style={{ width: cell_width, minWidth: cell_width, marginBottom: cell_width / 4 }}
          >
            {`${columnPrefix}${x + 1}`}
          </div>
        ))}
      </div>
      {Array.from({ length: rows }, (_, y) => (
        <div key={y} className="flex flex-row [justify-content:safe_center]" data-matrix-row={`${rowPrefix}${y + 1}`}>
          <div className="flex items-center justify-center font-bold" style={size}>
            {`${rowPrefix}${y + 1}`}
          </div>
          {Array.from({ length: columns }, (_, x) => {
            const { front, back } = pairAt(x, y, orientation);
            return <MatrixCell key={x} dataMatrix={dataMatrix} options={options} stats={stats} front={front} back={back} />;
          })}
        </div>
      ))}
    </div>
  );
}

interface MatrixCellProps {
  dataMatrix: DataMatrix;
  options: ResolvedDisplayOptions;
  stats: DataMatrixSummaryStats;
  front: number;
  back: number;
}

const VALUE_TEXT = 'px-1 py-1 my-1 text-[14px]';

function MatrixCell({ dataMatrix, options, stats, front, back }: MatrixCellProps) {
  const samples = dataMatrix.getPair(front, back);
  const content = cellContent(samples, options.load_values_method, options.measurement_unit, dataMatrix);
  const colors = clampCellColors(options.cell_color_fn(dataMatrix, front, back, stats));
  const showLabels = !options.hide_label_in_cell;
  const style: CSSProperties = {
    width: options.cell_width,
    minWidth: options.cell_width,
    height: options.ensure_square_cells ? options.cell_width : undefined,
    backgroundColor: cssColor(colors.bg),
    color: cssColor(colors.text),
  };
  return (
    <MatrixCellHoverCard front={front} back={back} samples={samples}>
      <div
        className="flex flex-col items-center justify-center overflow-hidden"
        style={style}
        data-pair={`F${front + 1}/B${back + 1}`}
      >
        {content.kind === 'single' ? (
          <div className="flex flex-row items-center justify-center gap-2 border border-black">
            {showLabels && <span className="text-[#9CA3AF]">{content.label}</span>}
            <span className={VALUE_TEXT}>{content.value}</span>
          </div>
        ) : (
          <div className="flex flex-col border border-black">
            {content.samples.map((sample) => (
              <div
                key={sample.label}
                className="flex flex-row items-center justify-center gap-2 border border-[#D1D5DB]"
                style={{ width: options.cell_width }}
              >
                {showLabels && <span className="text-[#9CA3AF]">{sample.label}</span>}
                <span className={VALUE_TEXT}>{sample.value}</span>
              </div>
            ))}
          </div>
        )}
      </div>
    </MatrixCellHoverCard>
  );
}
