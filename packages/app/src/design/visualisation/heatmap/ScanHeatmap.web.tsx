import type { SerializedDataMatrix, ZonesGroupDefinition } from '@quorvane/common';
import { lazy, Suspense } from 'react';
import { cn } from '../../../utils/cn';
import { Skeleton } from '../../feedback/Skeleton';

// The strips and their renderer are a chunk of their own, fetched when a strip is first shown.
const ZoneHeatmap = lazy(() => import('./ZoneHeatmap'));

export interface ScanHeatmapProps {
  scans: readonly SerializedDataMatrix[];
  zones_group: ZonesGroupDefinition;
  scanHeatmapsRendererContainerClassName?: string;
}

/** One heatmap strip per zone of the group, in the group's order. */
export function ScanHeatmap({ scans, zones_group, scanHeatmapsRendererContainerClassName }: ScanHeatmapProps) {
  return (
    <div className={cn('flex min-h-[40vh] flex-grow flex-col gap-2 p-2', scanHeatmapsRendererContainerClassName)}>
      <span className="text-[18px] font-bold">Quorvane Scan Heatmap Renderer</span>
      {zones_group.zone_definitions.map((zone) => (
        <Suspense key={zone.zone_id} fallback={<Skeleton width="100%" height={96} />}>
          <ZoneHeatmap zone={zone} scans={scans} />
        </Suspense>
      ))}
    </div>
  );
}
