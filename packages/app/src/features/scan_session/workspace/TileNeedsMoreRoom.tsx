/**
 * What a tile's component shows where its tile is too small to draw it
 * readably (a split or a dragged bar can leave a tile of 240 x 160 px): it
 * says so, rather than a placeholder that pulses for good or a drawing whose
 * labels run into each other.
 */
export function TileNeedsMoreRoom({ name }: { name: string }) {
  return (
    <div className="flex h-full min-h-0 w-full flex-grow items-center justify-center p-2 text-center" data-needs-more-room="">
      <p className="m-0 text-[14px] text-[#374151]">
        The {name} needs a larger tile. Drag a split bar to make this tile larger.
      </p>
    </div>
  );
}
