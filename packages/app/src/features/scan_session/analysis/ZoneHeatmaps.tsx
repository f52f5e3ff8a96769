import { Skeleton } from '../../../design/feedback/Skeleton';
import { ScanHeatmap } from '../../../design/visualisation/heatmap/ScanHeatmap';
import { useClinicZones } from '../../../hooks/useClinicZones';
import { useUploadedScanMatrices } from '../scanSessionAccessors';
import { UnconfiguredTileComponent } from './UnconfiguredTileComponent';

export interface ZoneHeatmapsProps {
  zones_group_id?: string;
  clinic_id: string;
  tile_id: string;
}

/** A heatmap strip per zone of the chosen group over every uploaded scan. */
export function ZoneHeatmaps({ zones_group_id, clinic_id, tile_id }: ZoneHeatmapsProps) {
  const { data: groups } = useClinicZones(clinic_id);
  const matrices = useUploadedScanMatrices();
  if (zones_group_id === undefined) return <UnconfiguredTileComponent tile_id={tile_id} />;
  const group = groups?.find((candidate) => candidate.zones_group_id === zones_group_id);
  if (!group) return <Skeleton grow className="w-full" />;
  return <ScanHeatmap scans={matrices} zones_group={group} />;
}
