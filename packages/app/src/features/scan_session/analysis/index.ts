// The workspace's analysis components, ready for the component catalog: each
// is drawn from the tile's props and fails inside its own tile.
export {
  DataMatrixViewOptionsForm,
  ScanDataMatrixComponent,
  ScanSessionGraphOptionsForm,
  SessionStatisticsComponent,
  visibleStatisticsOf,
  VisibleSessionStatisticsForm,
  ZoneHeatmapsComponent,
  ZoneHeatmapsSettingsForm,
  ZoneHistogramsComponent,
  ZonesEquationGraphComponent,
} from './catalogComponents';
export type { QuorvaneScanSessionComponentProps, QuorvaneScanSessionComponentSettingsEditorFormProps } from './componentProps';
export { ScanSessionGraph, NoSessionScansFallback } from './ScanSessionGraph';
export { SelectedDataMatrixView } from './SelectedDataMatrixView';
export { SessionStatistics } from './SessionStatistics';
export {
  getAvailableSessionStatisticOptions,
  scanProgressPercent,
  sessionStatisticsCatalog,
} from './sessionStatisticsCatalog';
export { ZoneHeatmaps } from './ZoneHeatmaps';
export { histogramBucketHint, ZoneHistogram, ZonesHistograms } from './ZonesHistograms';
export { SelectZonesGroupFormControl } from './SelectZonesGroupFormControl';
export { UnconfiguredTileComponent } from './UnconfiguredTileComponent';
export { ScanSessionZoneValueCache, ZoneValueResolver, buildZoneGraphSeries } from './zoneValueCache';
