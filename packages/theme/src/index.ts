// The one source of the product's colours and dialog animations. The styling
// system's utility classes ("bg-primary", "text-tertiary", "animate-contentShow")
// and getThemeColor both read from here, so a colour changes in one place.

export const themeColors = {
  primary: '#F36E23',
  'primary-light': '#ED9968',
  secondary: '#88C7F1',
  tertiary: '#151E3F',
  positive: '#00BF00',
  'positive-light': '#74D874',
  negative: '#BF0000',
  'negative-light': '#E39090',
  background: '#EDF7FD',
} as const;

export type ThemeColorName = keyof typeof themeColors;

const dialogEasing = 'cubic-bezier(0.16, 1, 0.3, 1)';

export const themeKeyframes = {
  overlayShow: {
    from: { opacity: '0' },
    to: { opacity: '0.5' },
  },
  contentShow: {
    from: { opacity: '0', transform: 'translate(-50%, -48%) scale(0.96)' },
    to: { opacity: '1', transform: 'translate(-50%, -50%) scale(1)' },
  },
} as const;

export const themeAnimations = {
  overlayShow: `overlayShow 150ms ${dialogEasing}`,
  contentShow: `contentShow 150ms ${dialogEasing}`,
} as const;

export const theme = {
  colors: themeColors,
  keyframes: themeKeyframes,
  animation: themeAnimations,
} as const;

export function isThemeColorName(name: string): name is ThemeColorName {
  return Object.prototype.hasOwnProperty.call(themeColors, name);
}

/** The theme's value for a colour name; anything else (a CSS colour, an unknown name) comes back unchanged. */
export function getThemeColor(name: string): string {
  return isThemeColorName(name) ? themeColors[name] : name;
}
