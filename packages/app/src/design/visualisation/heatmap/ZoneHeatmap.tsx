import type { SerializedDataMatrix, ZoneDefinition } from '@quorvane/common';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useTransition } from 'react';
import { Skeleton } from '../../feedback/Skeleton';
import { useElementSize } from '../useElementSize';
import { useZoneValues } from '../zoneValues';
import {
  DEFAULT_HEATMAP_AXES,
  heatmapDatapoints,
  toCanvasPoints,
  type HeatmapAxesSettings,
  type ZoneHeatmapPlotStrategy,
} from './heatmapData';
import { HeatmapRenderer } from './HeatmapRenderer';

export interface ZoneHeatmapProps {
  zone: ZoneDefinition;
  scans: readonly SerializedDataMatrix[];
  strategy?: ZoneHeatmapPlotStrategy;
  axes?: HeatmapAxesSettings;
}

/** One zone's strip: every scan a hot spot placed by the zone's value. */
export default function ZoneHeatmap({
  zone,
  scans,
  strategy = 'COMBINE_SCANS_ARRAY_LINEAR',
  axes = DEFAULT_HEATMAP_AXES,
}: ZoneHeatmapProps) {
  const containerId = `zone-heatmap-container-${zone.zone_id}`;
  const area = useRef<HTMLDivElement>(null);
  const renderer = useRef<HeatmapRenderer | null>(null);
  const [resizing, startResize] = useTransition();
  // A new size is applied as a low-priority update; the skeleton shows meanwhile.
  const size = useElementSize(area, startResize);
  const [drawn, setDrawn] = useState(false);

  const values = useZoneValues(zone, scans);
  const data = useMemo(() => heatmapDatapoints(strategy, axes, values), [strategy, axes, values]);
  const points = useMemo(
    () => (size ? toCanvasPoints(data, axes, size.width, size.height) : null),
    [data, axes, size],
  );

  useLayoutEffect(() => {
    const element = area.current;
    if (!element) throw new Error('Did not receive ref to container for heatmap');
    if (!document.getElementById(containerId)) {
      throw new Error(`Failed to find heatmap container with ID "${containerId}" by ref`);
    }
    const created = new HeatmapRenderer(element);
    renderer.current = created;
    return () => {
      created.destroy();
      renderer.current = null;
    };
  }, [containerId]);

  useEffect(() => {
    const target = renderer.current;
    if (!target || !size || !points || resizing) {
      if (!target) console.error('[ZoneHeatmapRenderer] Failed to acquire reference to container element');
      return;
    }
    // Each strip paints in a task of its own, so a group of many zones never
    // holds the page for the time of all of them together.
    const paint = setTimeout(() => {
      target.setSize(size.width, size.height);
      target.setData(points);
      setDrawn(true);
    }, 0);
    return () => clearTimeout(paint);
  }, [size, points, resizing]);

  return (
    <div className="flex w-full shrink-0 flex-col gap-2 overflow-hidden rounded-[6px] border border-solid border-black p-2" data-zone-heatmap={zone.zone_name}>
      <div className="flex flex-row">
        <span>{zone.zone_name}</span>
      </div>
      <div className="relative h-[96px] w-full shrink-0" id={containerId} ref={area}>
        {(!drawn || resizing) && (
          <div className="absolute inset-0 z-10">
            <Skeleton width="100%" height={96} />
          </div>
        )}
      </div>
    </div>
  );
}
