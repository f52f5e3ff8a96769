import type { ScanHeatmapProps } from './ScanHeatmap.web';

export type { ScanHeatmapProps } from './ScanHeatmap.web';

/** The strips draw on a canvas of the web view; no other platform has one. */
export function ScanHeatmap(_props: ScanHeatmapProps): never {
  throw new Error('Heatmap renderer not implemented for non-web platforms');
}
