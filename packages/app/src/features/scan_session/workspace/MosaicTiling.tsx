// Loaded on demand: the tiling library and its drag-and-drop backends are
// only needed once a tab is on screen.
import type { MosaicLayout } from '@quorvane/common';
import { Mosaic, type MosaicNode } from 'react-mosaic-component';
import 'react-mosaic-component/react-mosaic-component.css';
import type { ReactElement } from 'react';

export interface MosaicTilingProps {
  value: MosaicLayout;
  onChange: (tree: MosaicLayout | null) => void;
  renderTile: (tile_id: string) => ReactElement;
}

/** A split bar stops where either part would get less than a fifth. */
const MINIMUM_PART_PERCENTAGE = 20;

export default function MosaicTiling({ value, onChange, renderTile }: MosaicTilingProps) {
  const report = (tree: MosaicNode<string> | null) => onChange(tree as MosaicLayout | null);
  return (
    <Mosaic<string>
      className="quorvane-mosaic"
      value={value as MosaicNode<string>}
      onChange={report}
      onRelease={report}
      renderTile={(tile_id) => renderTile(tile_id)}
      resize={{ minimumPaneSizePercentage: MINIMUM_PART_PERCENTAGE }}
    />
  );
}
