import {
  dataMatrixViewOptionsSchema,
  scanSessionGraphOptionsFormSchema,
  sessionStatisticTypeIdSchema,
  type SessionStatisticsCatalogKey,
} from '@quorvane/common';
import type { ComponentType } from 'react';
import { ComponentErrorBoundary } from '../../../design/feedback/ComponentErrorBoundary';
import { useNumUploadedScans, useSelectedScan } from '../scanSessionAccessors';
import type { QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps } from './componentProps';
import { DataMatrixViewOptionsForm } from './DataMatrixViewOptionsForm';
import { ScanSessionGraph } from './ScanSessionGraph';
import { SelectedDataMatrixView } from './SelectedDataMatrixView';
import { SelectZonesGroupFormControl } from './SelectZonesGroupFormControl';
import { SessionStatistics, VisibleSessionStatisticsForm } from './SessionStatistics';
import { ZoneHeatmaps } from './ZoneHeatmaps';
import { ZonesHistograms } from './ZonesHistograms';

// Each analysis component as the workspace's catalog draws it: from the tile's
// props, inside its own error boundary, so a failing view shows its failure in
// its tile and the rest of the workspace goes on. A new upload, a new
// selection or new options try a failed view again.

function useRetryKeys(props: QuorvaneScanSessionComponentProps): unknown[] {
  return [useNumUploadedScans(), useSelectedScan(), props.component_options];
}

function bounded(name: string, Inner: ComponentType<QuorvaneScanSessionComponentProps>) {
  function Bounded(props: QuorvaneScanSessionComponentProps) {
    return (
      <ComponentErrorBoundary name={name} resetKeys={useRetryKeys(props)}>
        <Inner {...props} />
      </ComponentErrorBoundary>
    );
  }
  Bounded.displayName = `Bounded(${name})`;
  return Bounded;
}

export const ZonesEquationGraphComponent = bounded('Zones Equation Graph', ({ tile_id, component_options }) => {
  const parsed = scanSessionGraphOptionsFormSchema.safeParse(component_options);
  if (!parsed.success) console.error('Failed to parse graph options: ', parsed);
  return <ScanSessionGraph tile_id={tile_id} options={parsed.success ? parsed.data : {}} />;
});

export const ScanDataMatrixComponent = bounded('Scan Data Matrix', ({ component_options }) => {
  const parsed = dataMatrixViewOptionsSchema.safeParse(component_options);
  return <SelectedDataMatrixView dataMatrixOptions={parsed.success ? parsed.data : {}} />;
});

export function visibleStatisticsOf(options: Record<string, unknown>): SessionStatisticsCatalogKey[] {
  const list = options.visible_session_statistics;
  if (!Array.isArray(list)) return [];
  return list.every((key) => sessionStatisticTypeIdSchema.safeParse(key).success) ? (list as SessionStatisticsCatalogKey[]) : [];
}

export const SessionStatisticsComponent = bounded('Session Statistics', ({ tile_id, component_options }) => (
  <SessionStatistics tile_id={tile_id} visible_session_statistics={visibleStatisticsOf(component_options)} />
));

const zonesGroupIdOf = (options: Record<string, unknown>) =>
  typeof options.zones_group_id === 'string' ? options.zones_group_id : undefined;

export const ZoneHeatmapsComponent = bounded('Zone Heatmaps', ({ tile_id, clinic_id, component_options }) => (
  <ZoneHeatmaps tile_id={tile_id} clinic_id={clinic_id} zones_group_id={zonesGroupIdOf(component_options)} />
));

export const ZoneHistogramsComponent = bounded('Zone Histograms', (props) => <ZonesHistograms {...props} />);

/** Options forms of the zone components: the zones-group selector on their field. */
export function ScanSessionGraphOptionsForm(props: QuorvaneScanSessionComponentSettingsEditorFormProps) {
  return <SelectZonesGroupFormControl {...props} control_id="graph_view_mode" />;
}

export function ZoneHeatmapsSettingsForm(props: QuorvaneScanSessionComponentSettingsEditorFormProps) {
  return <SelectZonesGroupFormControl {...props} control_id="zones_group_id" />;
}

export { DataMatrixViewOptionsForm, VisibleSessionStatisticsForm };
