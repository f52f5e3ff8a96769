import type { ZoneDefinition } from '@quorvane/common';
import { useRef } from 'react';
import { Skeleton } from '../../../design/feedback/Skeleton';
import { Histogram } from '../../../design/visualisation/histogram/Histogram';
import { useElementSize } from '../../../design/visualisation/useElementSize';
import { useZoneValues } from '../../../design/visualisation/zoneValues';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { useUploadedScanMatrices } from '../scanSessionAccessors';
import type { QuorvaneScanSessionComponentProps } from './componentProps';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';

/** Zone values of the session fall mostly in this range of raw readings. */
export const ZONE_HISTOGRAM_RANGE = { min: 100, max: 4000 } as const;

/** The bin-count hint for a histogram area of this width (10 until it is measured). */
export function histogramBucketHint(width: number | undefined): number {
  if (width === undefined) return 10;
  if (width > 1000) return 35;
  if (width > 850) return 25;
  if (width > 700) return 20;
  if (width > 550) return 15;
  return 10;
}

/** One histogram per zone of the chosen group, in the group's zone order. */
export function ZonesHistograms({ clinic_id, tile_id, component_options }: QuorvaneScanSessionComponentProps) {
  const zones_group_id = typeof component_options.zones_group_id === 'string' ? component_options.zones_group_id : undefined;
  const { data: groups } = useClinicZones(clinic_id);
  if (zones_group_id === undefined) return <UnconfiguredTileComponent tile_id={tile_id} />;
  const group = groups?.find((candidate) => candidate.zones_group_id === zones_group_id);
  if (!group) return <Skeleton grow className="w-full" />;
  return (
    <div className="flex w-full shrink-0 flex-col gap-4 p-2" data-testid="zone-histograms">
      {group.zone_definitions.map((zone) => (
        <ZoneHistogram key={zone.zone_id} zones_group_id={group.zones_group_id} zone={zone} />
      ))}
    </div>
  );
}

export interface ZoneHistogramProps {
  zones_group_id: string;
  zone: ZoneDefinition;
}

export function ZoneHistogram({ zone }: ZoneHistogramProps) {
  const matrices = useUploadedScanMatrices();
  const values = useZoneValues(zone, matrices);
  const area = useRef<HTMLDivElement>(null);
  // Follows the tile's own width, so dragging a split bar redraws the bins to fit.
  const size = useElementSize(area);
  return (
    <div className="flex shrink-0 flex-col gap-2 border border-black bg-slate-200 p-2" data-zone-histogram={zone.zone_name}>
      <span>{zone.zone_name}</span>
      <div ref={area} className="min-h-[280px] w-full">
        {size ? (
          <Histogram
            width={size.width}
            height={260}
            data={values}
            min={ZONE_HISTOGRAM_RANGE.min}
            max={ZONE_HISTOGRAM_RANGE.max}
            n_buckets={histogramBucketHint(size.width)}
            bin_rect_color={zone.color}
          />
        ) : (
          <Skeleton width="100%" height={250} />
        )}
      </div>
    </div>
  );
}
