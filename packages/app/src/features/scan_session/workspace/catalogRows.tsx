// The one table from component id to what a tile draws. The analysis, organ
// and inference components (charts, the 3D body) are loaded when a tile first
// shows one, so the workspace's own page does not carry them all.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { Skeleton } from '../../../design/feedback/Skeleton';
import { ScanSessionBiometrics } from '../record/ScanSessionBiometrics';
import { ScanSessionControls } from '../record/ScanSessionControls';
import { ScanSessionNotes } from '../record/ScanSessionNotes';
import { ScansTable } from '../record/ScansTable';
import type { CatalogRow, QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps } from './catalogTypes';
import { ReplaceScanSessionTabTileViewForm } from './ReplaceScanSessionTabTileViewForm';

type Props = QuorvaneScanSessionComponentProps;
type FormProps = QuorvaneScanSessionComponentSettingsEditorFormProps;

const analysis = () => import('../analysis/catalogComponents');
const organViews = () => import('../../organ_viewer/workspaceComponents');
const ageInference = () => import('../../age_inference/BiologicalAgeInferenceComponent');

/** Draws a loaded-on-demand component, a placeholder the tile's size until its code arrives. */
function onDemand<T extends object>(load: () => Promise<ComponentType<T>>): ComponentType<T> {
  const Component: LazyExoticComponent<ComponentType<T>> = lazy(async () => ({ default: await load() }));
  return function OnDemand(props: T) {
    return (
      <Suspense fallback={<Skeleton grow className="m-2 min-h-[120px]" />}>
        <Component {...props} />
      </Suspense>
    );
  };
}


/** Components that fill their tile, with 8 px around them. */
function fill(Component: ComponentType<Props>): ComponentType<Props> {
  return function FilledComponent(props: Props) {
    return (
      <div className="flex h-full w-full flex-grow flex-col p-[8px]">
        <Component {...props} />
      </div>
    );
  };
}

const ZonesGroupForm = onDemand<FormProps>(async () => (await analysis()).ZoneHeatmapsSettingsForm);
const ZoneHistograms = onDemand<Props>(async () => (await analysis()).ZoneHistogramsComponent);
const zoneGroupRow = { component: ZoneHistograms, options_form: ZonesGroupForm, defaultFormOptions: { zones_group_id: undefined } };

export const CATALOG_ROWS: readonly CatalogRow[] = [
  { id: 'SELECT_COMPONENT', name: 'Replace view', component: ReplaceScanSessionTabTileViewForm },
  {
    id: 'ZONES_EQUATION_GRAPH',
    name: 'Zones Equation Graph',
    component: onDemand<Props>(async () => (await analysis()).ZonesEquationGraphComponent),
    options_form: onDemand<FormProps>(async () => (await analysis()).ScanSessionGraphOptionsForm),
    defaultFormOptions: { graph_view_mode: undefined },
  },
  { id: 'SESSION_SCANS_TABLE', name: 'Session Scans Table', component: fill(ScansTable) },
  { id: 'BODY_3D_VIEW', name: '3D Body View', component: fill(onDemand<Props>(async () => (await organViews()).Body3DViewComponent)) },
  { id: 'ORGAN_VALUE_CHART', name: 'Organ Value Graph', component: fill(onDemand<Props>(async () => (await organViews()).OrganValueChartComponent)) },
  { id: 'ORGAN_VALUE_PIE', name: 'Organ Value Pie Chart', component: fill(onDemand<Props>(async () => (await organViews()).OrganValuePieChartComponent)) },
  {
    id: 'SCAN_DATAMATRIX',
    name: 'Scan Data Matrix',
    component: onDemand<Props>(async () => (await analysis()).ScanDataMatrixComponent),
    options_form: onDemand<FormProps>(async () => (await analysis()).DataMatrixViewOptionsForm),
  },
  { id: 'SESSION_NOTES', name: 'Session Notes', component: ScanSessionNotes },
  { id: 'BIOMETRICS_UPLOAD_FORM', name: 'Manual Biometric Upload', component: ScanSessionBiometrics },
  { id: 'SESSION_CONTROLS', name: 'Session Controls', component: ScanSessionControls },
  {
    id: 'SESSION_STATISTICS',
    name: 'Session Statistics',
    component: onDemand<Props>(async () => (await analysis()).SessionStatisticsComponent),
    options_form: onDemand<FormProps>(async () => (await analysis()).VisibleSessionStatisticsForm),
    defaultFormOptions: { visible_session_statistics: [] },
  },
  {
    id: 'ZONE_HEATMAPS',
    name: 'Zone Heatmaps',
    component: onDemand<Props>(async () => (await analysis()).ZoneHeatmapsComponent),
    options_form: ZonesGroupForm,
    defaultFormOptions: { zones_group_id: undefined },
    under_development: true,
  },
  { id: 'HISTOGRAM', name: 'Zone Histograms', ...zoneGroupRow },
  { id: 'SCAN_BALANCE', name: 'Scan Balance', ...zoneGroupRow, under_development: true },
  { id: 'SESSION_BALANCE', name: 'Session Balance', ...zoneGroupRow, under_development: true },
  {
    id: 'BIOLOGICAL_AGE_INFERENCE_COMPONENT',
    name: 'Biological Age Inference',
    component: fill(onDemand<Props>(async () => (await ageInference()).BiologicalAgeInferenceTileComponent)),
  },
];
