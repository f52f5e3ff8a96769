// The one table from component id to what a tile draws. Heavy components
// (charts, the 3D body) are loaded when a tile first shows them, so the
// workspace page does not carry them all.
import {
  scanSessionGraphOptionsFormSchema, sessionStatisticTypeIdSchema, type SessionStatisticsCatalogKey,
} from '@quorvane/common';
import type { ComponentType, ReactNode } from 'react';
import { Alert } from '../../../design/feedback/Alert';
import { ScanSessionBiometrics } from '../record/ScanSessionBiometrics';
import { ScanSessionControls } from '../record/ScanSessionControls';
import { ScanSessionNotes } from '../record/ScanSessionNotes';
import { ScansTable } from '../record/ScansTable';
import type { CatalogRow, QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps } from './catalogTypes';
import { ReplaceScanSessionTabTileViewForm } from './ReplaceScanSessionTabTileViewForm';
import { SelectZonesGroupFormControl } from './SelectZonesGroupFormControl';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';

type Props = QuorvaneScanSessionComponentProps;
type FormProps = QuorvaneScanSessionComponentSettingsEditorFormProps;

/** Components that fill their tile, with 8 px around them. */
function Filled({ children }: { children: ReactNode }) {
  return <div className="flex h-full w-full flex-grow flex-col p-[8px]">{children}</div>;
}

function fill(Component: ComponentType): ComponentType<Props> {
  return function FilledComponent() {
    return (
      <Filled>
        <Component />
      </Filled>
    );
  };
}

function NotInThisBuild({ name }: { name: string }) {
  return <Alert variant="warning" title={name} message="This component is not part of this build yet." containerClassName="m-4" />;
}

/** A row whose component is still to come: it says so in the tile rather than drawing a stand-in. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
function notYetBuilt(name: string): ComponentType<any> {
  return function PendingComponent() {
    return <NotInThisBuild name={name} />;
  };
}

const zonesGroupOf = (options: Record<string, unknown>) =>
  typeof options.zones_group_id === 'string' ? options.zones_group_id : undefined;

/** The options forms of the four zone components and the graph: the zones-group selector on their field. */
function zonesGroupForm(control_id: string): ComponentType<FormProps> {
  return function ZonesGroupOptionsForm(props: FormProps) {
    return <SelectZonesGroupFormControl {...props} control_id={control_id} />;
  };
}

/** Shows the placeholder until a zones group is chosen, then the component with that group. */
function withZonesGroup(Component: ComponentType<{ zones_group_id: string } & Props>): ComponentType<Props> {
  return function ZonesGroupComponent(props: Props) {
    const zones_group_id = zonesGroupOf(props.component_options);
    if (zones_group_id === undefined) return <UnconfiguredTileComponent tile_id={props.tile_id} />;
    return <Component {...props} zones_group_id={zones_group_id} />;
  };
}

function graphViewModeOf(options: Record<string, unknown>): string | undefined {
  const parsed = scanSessionGraphOptionsFormSchema.safeParse(options);
  if (!parsed.success) {
    console.log('Failed to parse graph options: ', parsed);
    return undefined;
  }
  return parsed.data.graph_view_mode;
}

export function visibleStatisticsOf(options: Record<string, unknown>): SessionStatisticsCatalogKey[] {
  const list = options.visible_session_statistics;
  if (!Array.isArray(list) || !list.every((key) => sessionStatisticTypeIdSchema.safeParse(key).success)) return [];
  return list as SessionStatisticsCatalogKey[];
}

const ZoneGraph = notYetBuilt('Zones Equation Graph');
const ZoneHeatmaps = withZonesGroup(notYetBuilt('Zone Heatmaps'));
const ZoneHistograms = withZonesGroup(notYetBuilt('Zone Histograms'));
const ScanBalance = withZonesGroup(notYetBuilt('Scan Balance'));
const SessionBalance = withZonesGroup(notYetBuilt('Session Balance'));
const DataMatrixView = notYetBuilt('Scan Data Matrix');
const Statistics = notYetBuilt('Session Statistics');

function ZonesEquationGraphTile(props: Props) {
  const graph_view_mode = graphViewModeOf(props.component_options);
  if (graph_view_mode === undefined) return <UnconfiguredTileComponent tile_id={props.tile_id} />;
  return <ZoneGraph {...props} />;
}

function SessionStatisticsTile(props: Props) {
  if (visibleStatisticsOf(props.component_options).length === 0) return <UnconfiguredTileComponent tile_id={props.tile_id} />;
  return <Statistics {...props} />;
}

const zoneGroupRow = { options_form: zonesGroupForm('zones_group_id'), defaultFormOptions: { zones_group_id: undefined } };

export const CATALOG_ROWS: readonly CatalogRow[] = [
  { id: 'SELECT_COMPONENT', name: 'Replace view', component: ReplaceScanSessionTabTileViewForm },
  {
    id: 'ZONES_EQUATION_GRAPH',
    name: 'Zones Equation Graph',
    component: ZonesEquationGraphTile,
    options_form: zonesGroupForm('graph_view_mode'),
    defaultFormOptions: { graph_view_mode: undefined },
  },
  { id: 'SESSION_SCANS_TABLE', name: 'Session Scans Table', component: fill(ScansTable) },
  { id: 'BODY_3D_VIEW', name: '3D Body View', component: fill(notYetBuilt('3D Body View')) },
  { id: 'ORGAN_VALUE_CHART', name: 'Organ Value Graph', component: fill(notYetBuilt('Organ Value Graph')) },
  { id: 'ORGAN_VALUE_PIE', name: 'Organ Value Pie Chart', component: fill(notYetBuilt('Organ Value Pie Chart')) },
  { id: 'SCAN_DATAMATRIX', name: 'Scan Data Matrix', component: DataMatrixView },
  { id: 'SESSION_NOTES', name: 'Session Notes', component: ScanSessionNotes },
  { id: 'BIOMETRICS_UPLOAD_FORM', name: 'Manual Biometric Upload', component: ScanSessionBiometrics },
  { id: 'SESSION_CONTROLS', name: 'Session Controls', component: ScanSessionControls },
  {
    id: 'SESSION_STATISTICS',
    name: 'Session Statistics',
    component: SessionStatisticsTile,
    defaultFormOptions: { visible_session_statistics: [] },
  },
  { id: 'ZONE_HEATMAPS', name: 'Zone Heatmaps', component: ZoneHeatmaps, ...zoneGroupRow, under_development: true },
  { id: 'HISTOGRAM', name: 'Zone Histograms', component: ZoneHistograms, ...zoneGroupRow },
  { id: 'SCAN_BALANCE', name: 'Scan Balance', component: ScanBalance, ...zoneGroupRow, under_development: true },
  { id: 'SESSION_BALANCE', name: 'Session Balance', component: SessionBalance, ...zoneGroupRow, under_development: true },
  {
    id: 'BIOLOGICAL_AGE_INFERENCE_COMPONENT',
    name: 'Biological Age Inference',
    component: fill(notYetBuilt('Biological Age Inference')),
  },
];
