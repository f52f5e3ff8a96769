// Builds the application's icon font (TrueType) from the glyph drawings. Run at
// build time by build-icon-font.ts; the page only ever loads the finished file.
import svg2ttf from 'svg2ttf';
import { ICON_FONT_FAMILY, ICON_GLYPH_NAMES, iconCodePoint } from './glyph-names';
import { drawGlyph, type Contour } from './glyph-shapes';

const UNITS_PER_EM = 512;
const ASCENT = 448;
const DESCENT = -64;
// Fixed so that building the font twice gives the same bytes.
const BUILD_TIMESTAMP = 1_767_225_600;

function signedArea(points: readonly (readonly [number, number])[]): number {
  let sum = 0;
  points.forEach(([x1, y1], i) => {
    const [x2, y2] = points[(i + 1) % points.length];
    sum += x1 * y2 - x2 * y1;
  });
  return sum / 2;
}

/** Font coordinates grow upwards; filled contours run clockwise there, holes the other way. */
function contourPath(contour: Contour): string {
  let points = contour.points.map(([x, y]) => [Math.round(x * 10) / 10, Math.round((ASCENT - y) * 10) / 10] as const);
  const clockwise = signedArea(points) < 0;
  if (clockwise === contour.hole) points = [...points].reverse();
  const [first, ...rest] = points;
  return `M${first[0]} ${first[1]}` + rest.map(([x, y]) => `L${x} ${y}`).join('') + 'Z';
}

export function buildIconSvgFont(): string {
  const glyphs = ICON_GLYPH_NAMES.map((name) => {
    const d = drawGlyph(name).map(contourPath).join('');
    const unicode = `&#x${iconCodePoint(name).toString(16)};`;
    return `<glyph glyph-name="${name}" unicode="${unicode}" horiz-adv-x="${UNITS_PER_EM}" d="${d}"/>`;
  });
  return [
    '<?xml version="1.0" standalone="no"?>',
    '<svg xmlns="http://www.w3.org/2000/svg"><defs>',
    `<font id="${ICON_FONT_FAMILY}" horiz-adv-x="${UNITS_PER_EM}">`,
    `<font-face font-family="${ICON_FONT_FAMILY}" units-per-em="${UNITS_PER_EM}" ascent="${ASCENT}" descent="${DESCENT}"/>`,
    `<missing-glyph horiz-adv-x="${UNITS_PER_EM}"/>`,
    ...glyphs,
    '</font></defs></svg>',
  ].join('\n');
}

export function buildIconFontTtf(): Uint8Array {
  const ttf = svg2ttf(buildIconSvgFont(), {
    ts: BUILD_TIMESTAMP,
    version: '1.0',
    description: 'Quorvane application icons',
  });
  return Uint8Array.from(ttf.buffer);
}
