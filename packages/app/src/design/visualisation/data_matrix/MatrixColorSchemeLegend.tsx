import { matrixColorSchemeLegendMap, type MatrixColorSchemeID } from '@quorvane/common';
import { cssColor } from './matrixCells';

/** The scheme's legend boxes, in a row that wraps (a column on narrow screens); nothing for "plain". */
export function MatrixColorSchemeLegend({ scheme }: { scheme: MatrixColorSchemeID }) {
  const entries = matrixColorSchemeLegendMap[scheme];
  if (!entries) return null;
  return (
    <ul aria-label="Colour legend" className="flex flex-col flex-wrap gap-2 sm:flex-row">
      {entries.map((entry) => (
        <li
          key={entry.label}
          className="flex flex-row items-center gap-2 rounded-[6px] border border-dashed border-black px-2 py-1"
        >
          <span>{entry.label}</span>
          <span
            aria-hidden
            data-legend-swatch
            className="inline-block h-[16px] w-[16px]"
            style={{ backgroundColor: cssColor(entry.color) }}
          />
        </li>
      ))}
    </ul>
  );
}
