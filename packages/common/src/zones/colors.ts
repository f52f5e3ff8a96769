export type RGB = readonly [number, number, number];

/** Colours the zones editor gives its first template zones, by position. */
export const zonesGraphColorPalette: readonly RGB[] = [
  [17, 22, 48],
  [230, 82, 35],
  [110, 220, 81],
  [119, 186, 237],
  [56, 138, 139],
  [106, 49, 119],
  [248, 205, 37],
  [221, 24, 202],
];

export function rgb_to_hex(rgb: RGB): string {
  rgb.forEach((component, index) => {
    if (!(component >= 0 && component <= 255)) {
      throw new Error(`Value at RGB index ${index} is out of bounds`);
    }
  });
  return `#${rgb.map((component) => Math.round(component).toString(16).padStart(2, '0')).join('')}`;
}
