export { getThemeColor, theme, themeColors, type ThemeColorName } from '@quorvane/theme';
