import {
  DataMatrix,
  getDefaultMatrixColorScheme,
  getDefaultMeasurementUnits,
  getDefaultValueAcquisitionMethod,
  matrixColorSchemeMap,
  type DataMatrixViewOptions,
} from '@quorvane/common';
import { useMemo } from 'react';
import { MatrixColorSchemeLegend } from '../../../design/visualisation/data_matrix/MatrixColorSchemeLegend';
import { RawDataMatrix } from '../../../design/visualisation/data_matrix/RawDataMatrix';
import { useSelectedScan, useSessionID, useUploadedScanMatrices, useUploadedScanRefs } from '../scanSessionAccessors';

export interface SelectedDataMatrixViewProps {
  dataMatrixOptions?: DataMatrixViewOptions;
}

/** The selected scan's grid, or the newest upload's while none is selected. */
export function SelectedDataMatrixView({ dataMatrixOptions }: SelectedDataMatrixViewProps) {
  const refs = useUploadedScanRefs();
  const matrices = useUploadedScanMatrices();
  const selected = useSelectedScan();
  const session_id = useSessionID();
  if (refs.length !== matrices.length) throw new Error('Scan matrices and scan refs are out of sync');
  const index = selected !== null && selected < matrices.length ? selected : matrices.length - 1;
  const serialized = index >= 0 ? matrices[index] : undefined;
  const dataMatrix = useMemo(() => (serialized ? new DataMatrix(serialized) : undefined), [serialized]);

  const units = dataMatrixOptions?.data_matrix_units ?? getDefaultMeasurementUnits();
  const scheme = dataMatrixOptions?.data_matrix_color_scheme ?? getDefaultMatrixColorScheme();
  const method = dataMatrixOptions?.data_matrix_value_acquisition_method ?? getDefaultValueAcquisitionMethod();
  const orientation = dataMatrixOptions?.data_matrix_orientation;

  return (
    <div className="flex min-h-[350px] w-full shrink-0 flex-col gap-2 p-4" data-testid="selected-data-matrix-view">
      {dataMatrix ? (
        <>
          <span className="font-bold">{`Viewing data matrix at scan index ${index}:`}</span>
          {/* A wide matrix scrolls sideways: the keyboard reaches it to scroll it. */}
          <div className="w-full shrink-0 overflow-x-auto outline-none focus-visible:outline focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-[rgba(59,130,246,0.5)]" tabIndex={0} role="region" aria-label={`Data matrix of scan ${index}`}>
            <RawDataMatrix
              key={`${session_id}/${refs[index]?.scan_id}/${units}/${scheme}/${method}`}
              dataMatrix={dataMatrix}
              displayOptions={{
                measurement_unit: units,
                load_values_method: method,
                hide_label_in_cell: true,
                cell_width: 72,
                cell_color_fn: matrixColorSchemeMap[scheme],
                orientation,
                ensure_square_cells: method !== 'all',
              }}
            />
          </div>
          <MatrixColorSchemeLegend scheme={scheme} />
        </>
      ) : (
        <div className="flex flex-grow items-center justify-center">
          <span className="italic">No scan selected to display data matrix view for.</span>
        </div>
      )}
      <div className="h-[64px] shrink-0" />
    </div>
  );
}
