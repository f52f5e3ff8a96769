export * from './data_matrix';
export { Histogram, type HistogramProps } from './histogram/Histogram';
export { histogramLayout, type HistogramBar, type HistogramLayout } from './histogram/histogramLayout';
export { ScanHeatmap, type ScanHeatmapProps } from './heatmap/ScanHeatmap';
export {
  DEFAULT_HEATMAP_AXES,
  type HeatmapAxesSettings,
  type HeatmapAxisSettings,
  type HeatmapDatapoint,
  type ZoneHeatmapPlotStrategy,
} from './heatmap/heatmapData';
export { useElementSize, type ElementSize } from './useElementSize';
export { useZoneValues, zoneEvaluatorFor, ZoneValuesOverScans } from './zoneValues';
