export { Icon, type IconProps } from './Icon';
export { IconFontProvider } from './IconFontProvider';
export { ICON_FONT_FAMILY, ICON_GLYPH_NAMES, isIconGlyphName, type IconGlyphName } from './glyph-names';
