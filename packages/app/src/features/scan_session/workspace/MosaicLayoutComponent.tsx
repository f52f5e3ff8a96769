import { lazy, Suspense, useMemo } from 'react';
import type { MosaicLayout } from '@quorvane/common';
import { Skeleton } from '../../../design/feedback/Skeleton';
import type { ScanSessionTabLayoutComponentProps } from './ScanSessionTabView';

const MosaicTiling = lazy(() => import('./MosaicTiling'));

/** The tree the tiling starts from: the only tile alone, else the tab's tree. */
export function startingLayout(tab_profile: ScanSessionTabLayoutComponentProps['tab_profile']): MosaicLayout {
  const { tiles, mosaic_layout } = tab_profile.layout;
  if (tiles.length === 0) throw new Error('No tiles to render for mosaic!');
  if (tiles.length === 1) return tiles[0].tile_id;
  return mosaic_layout;
}

/** A tab's tiles in the tiling layout; every drag of a split bar is reported through `onChange`. */
export function MosaicLayoutComponent({ tab_profile, onChange, renderTile }: ScanSessionTabLayoutComponentProps) {
  const value = useMemo(() => startingLayout(tab_profile), [tab_profile]);
  return (
    <div className="relative h-[85vh] min-h-[480px] w-full">
      <Suspense fallback={<Skeleton grow className="h-full w-full" />}>
        <MosaicTiling value={value} onChange={onChange} renderTile={renderTile} />
      </Suspense>
    </div>
  );
}
