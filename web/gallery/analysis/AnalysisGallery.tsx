import { HARDCODED_ZONES_GROUPS, SESSION_STATISTICS_KEYS } from '@quorvane/common';
import type { ReactNode } from 'react';
import { useForm } from 'react-hook-form';
import { Button, ComponentErrorBoundary } from '../../../packages/app/src/design';
import {
  DataMatrixViewOptionsForm,
  ScanDataMatrixComponent,
  ScanSessionGraphOptionsForm,
  SessionStatisticsComponent,
  VisibleSessionStatisticsForm,
  ZoneHeatmapsComponent,
  ZoneHistogramsComponent,
  ZonesEquationGraphComponent,
  type QuorvaneScanSessionComponentProps,
} from '../../../packages/app/src/features/scan_session/analysis';
import { FIXTURE_CLINIC_ID, FIXTURE_GROUP_ID, FIXTURE_NOISE_GROUP_ID } from '../../../packages/app/src/features/scan_session/analysis/testing/sessionFixture';
import { useAppDispatch, useAppSelector, useAppStore } from '../../../packages/app/src/store/hooks';
import { scanSessionActions } from '../../../packages/app/src/features/scan_session';
import { params, uploadOneMoreScan } from './session';

// Test-only page: every analysis component of the workspace, each in a tile-sized
// box drawn from a tile's props, over a store holding a generated session.

const tileProps = (tile: string, component_options: Record<string, unknown>): QuorvaneScanSessionComponentProps => ({
  tile_id: `00000000-0000-4000-8000-${tile.padStart(12, '0')}`,
  tab_id: '00000000-0000-4000-8000-0000000000ab',
  clinic_id: FIXTURE_CLINIC_ID,
  component_options,
});

function Tile({ name, height = 440, children }: { name: string; height?: number; children: ReactNode }) {
  return (
    <section aria-label={name} className="flex flex-col gap-2">
      <h2 className="text-[18px] font-bold">{name}</h2>
      <div className="flex flex-col overflow-auto rounded-[6px] border border-black bg-white" style={{ height }} data-tile={name}>
        {children}
      </div>
    </section>
  );
}

function SessionControls() {
  const store = useAppStore();
  const dispatch = useAppDispatch();
  const selected = useAppSelector((state) => state['scan-session-manager'].selected_scan);
  const count = useAppSelector((state) => state['scan-session-manager'].uploaded_scan_refs.length);
  return (
    <div className="flex flex-row flex-wrap items-center gap-4">
      <Button label="Upload one more scan" icon="add" onPress={() => uploadOneMoreScan(store)} />
      <Button label="Clear selection" variant="outline" onPress={() => dispatch(scanSessionActions.selectScanByIndex(null))} />
      <output data-testid="uploaded-count">{count}</output>
      <output data-testid="selected-scan">{selected === null ? 'none' : selected}</output>
    </div>
  );
}

function Thrower(): never {
  throw new Error('This view always fails');
}

function OptionsForm({ name, Form }: { name: string; Form: (props: never) => ReactNode }) {
  const form = useForm({ defaultValues: {} });
  const values = form.watch();
  const Fields = Form as (props: { tile_id: string; tab_id: string; clinic_id: string; form: typeof form }) => ReactNode;
  return (
    <section aria-label={`${name} options`} className="flex max-w-[576px] flex-col gap-2 rounded-[6px] border border-black p-4">
      <h2 className="text-[18px] font-bold">{`${name} options`}</h2>
      <Fields tile_id="t" tab_id="t" clinic_id={FIXTURE_CLINIC_ID} form={form} />
      <output data-testid={`options-${name}`}>{JSON.stringify(values)}</output>
    </section>
  );
}

interface TileEntry {
  key: string;
  name: string;
  height: number;
  draw: () => ReactNode;
}

const TILES: TileEntry[] = [
  { key: 'graph', name: 'Zones Equation Graph', height: 440, draw: () => <ZonesEquationGraphComponent {...tileProps('1', { graph_view_mode: FIXTURE_GROUP_ID })} /> },
  { key: 'mean', name: 'Mean Graph', height: 320, draw: () => <ZonesEquationGraphComponent {...tileProps('2', { graph_view_mode: HARDCODED_ZONES_GROUPS[0].zones_group_id })} /> },
  { key: 'noise', name: 'Rounding Noise Graph', height: 320, draw: () => <ZonesEquationGraphComponent {...tileProps('9', { graph_view_mode: FIXTURE_NOISE_GROUP_ID })} /> },
  { key: 'unconfigured', name: 'Unconfigured Graph', height: 160, draw: () => <ZonesEquationGraphComponent {...tileProps('3', {})} /> },
  { key: 'matrix', name: 'Scan Data Matrix', height: 820, draw: () => <ScanDataMatrixComponent {...tileProps('4', {})} /> },
  {
    key: 'matrix-all',
    name: 'Scan Data Matrix, all samples in siemens',
    height: 820,
    draw: () => (
      <ScanDataMatrixComponent
        {...tileProps('6', {
          data_matrix_units: 'S',
          data_matrix_color_scheme: 'std_dev_outliers',
          data_matrix_value_acquisition_method: 'all',
          data_matrix_orientation: 'back_on_top',
        })}
      />
    ),
  },
  { key: 'statistics', name: 'Session Statistics', height: 520, draw: () => <SessionStatisticsComponent {...STATISTICS} /> },
  { key: 'histograms', name: 'Zone Histograms', height: 700, draw: () => <ZoneHistogramsComponent {...tileProps('7', { zones_group_id: FIXTURE_GROUP_ID })} /> },
  { key: 'heatmaps', name: 'Zone Heatmaps', height: 700, draw: () => <ZoneHeatmapsComponent {...tileProps('8', { zones_group_id: FIXTURE_GROUP_ID })} /> },
  {
    key: 'broken',
    name: 'Broken View',
    height: 140,
    draw: () => (
      <ComponentErrorBoundary name="Broken View">
        <Thrower />
      </ComponentErrorBoundary>
    ),
  },
];

const STATISTICS = tileProps('5', { visible_session_statistics: [...SESSION_STATISTICS_KEYS] });

/** `?only=graph,heatmaps` draws just those tiles (the benchmark draws the graph alone). */
export function AnalysisGallery() {
  const only = params.get('only')?.split(',');
  const tiles = only ? TILES.filter((tile) => only.includes(tile.key)) : TILES;
  const height = params.get('height');
  return (
    <main className="flex flex-col gap-6 p-4">
      <h1 className="text-[24px] font-bold">Analysis components</h1>
      <SessionControls />
      {tiles.map((tile) => (
        <Tile key={tile.key} name={tile.name} height={only && height ? Number.parseInt(height, 10) : tile.height}>
          {tile.draw()}
        </Tile>
      ))}
      {!only && (
        <>
          <OptionsForm name="Data matrix" Form={DataMatrixViewOptionsForm as never} />
          <OptionsForm name="Graph" Form={ScanSessionGraphOptionsForm as never} />
          <OptionsForm name="Statistics" Form={VisibleSessionStatisticsForm as never} />
        </>
      )}
    </main>
  );
}
