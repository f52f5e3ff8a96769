import fontUrl from './quorvane-icons.ttf?url';
import { ICON_FONT_FAMILY } from './glyph-names';

// "block": while the font loads the glyphs stay invisible rather than showing
// the private-use characters as boxes.
export const iconFontFaceCss = `@font-face{font-family:"${ICON_FONT_FAMILY}";src:url("${fontUrl}") format("truetype");font-display:block;}`;

/** Declares the icon font from the packaged font file; every page renders it once. */
export function IconFontProvider() {
  return <style data-quorvane-icon-font="">{iconFontFaceCss}</style>;
}
