// Test-only page: the organ views of the session workspace over a state store
// that the buttons fill with fixture scans, for the browser tests to drive.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { SerializedDataMatrix } from '@quorvane/common';
import { Button } from '../../packages/app/src/design';
import { Body3DViewComponent, OrganValueChartComponent, OrganValuePieChartComponent } from '../../packages/app/src/features/organ_viewer';
import { scanSessionActions as A, type ScanSessionManagerScanRef } from '../../packages/app/src/features/scan_session';
import { QuorvaneReduxStoreProvider, useAppDispatch } from '../../packages/app/src/store';
import '../src/styles/globals.css';

function scanWithPairMeans(meanOf: (front: number, back: number) => number): SerializedDataMatrix {
  return {
    matrix: Array.from({ length: 7 }, (_, f) =>
      Array.from({ length: 7 }, (_, b) =>
        Array.from({ length: 5 }, (_, s) => ({ sample_value: meanOf(f, b), timestamp_ms: 1_700_000_000_000 + s })),
      ),
    ),
    measurement_settings: {
      commutation_delay_ms: 22, input_bus_voltage: 4.98, inter_sample_delay_ms: 100, num_back_leads: 7,
      num_front_leads: 7, num_samples_per_pair: 5, shunt_resistor: 140, voltage_measurement_scale_factor: 0.001,
    },
  };
}

const SCANS: Record<string, SerializedDataMatrix> = {
  // Every row and the diagonal read alike: every organ is 100 ("90–109").
  even: scanWithPairMeans((f, b) => 1000 + 10 * ((b - f + 10) % 7)),
  // Pair means 1000 + 100 f + 10 b: organs from 24 to 150.
  worked: scanWithPairMeans((f, b) => 1000 + 100 * f + 10 * b),
  // All pairs equal: the organ values cannot be computed.
  flat: scanWithPairMeans(() => 1200),
  // Every diagonal pair at the scan's lowest mean: the ratios are unbounded.
  lowDiagonal: scanWithPairMeans((f, b) => (f === b ? 1000 : 1000 + 10 * (f + b))),
};

const ref = (index: number): ScanSessionManagerScanRef => ({
  scan_id: `00000000-0000-4000-8000-00000000000${index}`,
  scan_index: index,
  scan_finish_time: 1_700_000_000_000 + index,
  uploaded: true,
});

function Controls({ bodyShown, toggleBody }: { bodyShown: boolean; toggleBody: () => void }) {
  const dispatch = useAppDispatch();
  const load = (names: string[]) =>
    dispatch(A.setScans({ scan_refs: names.map((_, i) => ref(i)), scan_matrices: names.map((name) => SCANS[name]) }));
  return (
    <div className="flex flex-row flex-wrap gap-2 p-2">
      <Button label="No scan" onClick={() => load([])} />
      <Button label="Even scan" onClick={() => load(['even'])} />
      <Button label="Worked then even" onClick={() => load(['worked', 'even'])} />
      <Button label="Flat scan" onClick={() => load(['flat'])} />
      <Button label="Low diagonal scan" onClick={() => load(['lowDiagonal'])} />
      <Button label="Select first" onClick={() => dispatch(A.selectScanByIndex(0))} />
      <Button label="Select none" onClick={() => dispatch(A.selectScanByIndex(null))} />
      <Button label="Female" onClick={() => dispatch(A.setPatientSex('female'))} />
      <Button label="Male" onClick={() => dispatch(A.setPatientSex('male'))} />
      <Button label={bodyShown ? 'Remove body' : 'Show body'} onClick={toggleBody} />
    </div>
  );
}

const props = { tile_id: 'tile', tab_id: 'tab', clinic_id: 'clinic', component_options: {} };

function OrganViewerPage() {
  const [bodyShown, setBodyShown] = useState(true);
  return (
    <QuorvaneReduxStoreProvider>
      <Controls bodyShown={bodyShown} toggleBody={() => setBodyShown((shown) => !shown)} />
      <div className="flex h-[520px] w-full flex-row gap-2 p-2">
        <div className="h-full w-1/3 min-w-[200px] border" data-testid="body-tile">
          {bodyShown && <Body3DViewComponent {...props} />}
        </div>
        <div className="h-full w-1/3 border" data-testid="chart-tile">
          <OrganValueChartComponent {...props} />
        </div>
        <div className="h-full w-1/3 overflow-hidden border" data-testid="pie-tile">
          <OrganValuePieChartComponent {...props} />
        </div>
      </div>
    </QuorvaneReduxStoreProvider>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <OrganViewerPage />
  </StrictMode>,
);
