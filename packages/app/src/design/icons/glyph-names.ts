// Each glyph of the application's icon font sits at its own private-use code
// point, so a name that reaches the page is always drawn as a glyph (or the
// fallback glyph), never spelled out as text while the font loads.
// Append new names at the end: a glyph's code point is its position here.
export const ICON_GLYPH_NAMES = [
  'unknown',
  'chevron-back',
  'chevron-forward',
  'chevron-down',
  'help-circle-outline',
  'settings-outline',
  'person-circle-outline',
  'menu',
  'close',
  'reload',
  'checkmark',
  'add',
  'search',
  'ellipsis-horizontal',
  'alert-circle',
  'warning-outline',
  'information-circle',
  'checkmark-circle',
  'add-circle',
  'analytics',
  'bandage',
  'barbell',
  'build',
  'calendar',
  'caret-back',
  'caret-forward',
  'checkmark-circle-outline',
  'chevron-expand-sharp',
  'cloud-download',
  'cloud-upload-outline',
  'code-sharp',
  'contract',
  'create',
  'create-outline',
  'cut',
  'desktop-outline',
  'download',
  'download-outline',
  'duplicate',
  'ellipsis-vertical',
  'female',
  'file-tray-full',
  'fitness',
  'folder-open',
  'globe',
  'hammer',
  'id-card',
  'link',
  'lock-closed',
  'log-in-outline',
  'log-out-outline',
  'male',
  'non-binary',
  'open-outline',
  'options',
  'paper-plane',
  'pause',
  'pencil',
  'people',
  'person-add-outline',
  'play',
  'play-circle',
  'pricetag-outline',
  'pricetags',
  'pulse',
  'remove',
  'repeat',
  'save',
  'settings',
  'shapes',
  'storefront',
  'terminal',
  'text',
  'trash',
  'trophy-outline',
  'walk',
] as const;

export type IconGlyphName = (typeof ICON_GLYPH_NAMES)[number];

export const ICON_FONT_FAMILY = 'QuorvaneIcons';
const FIRST_CODE_POINT = 0xe000;

const codePoints = new Map<string, number>(
  ICON_GLYPH_NAMES.map((name, index) => [name, FIRST_CODE_POINT + index]),
);

export function isIconGlyphName(name: string): name is IconGlyphName {
  return codePoints.has(name);
}

/** The glyph's code point; an unknown name gets the fallback glyph's. */
export function iconCodePoint(name: string): number {
  return codePoints.get(name) ?? FIRST_CODE_POINT;
}
