import { describe, expect, it } from 'vitest';
import { getThemeColor, themeColors } from './index';
import preset from './tailwindPreset';

describe('getThemeColor', () => {
  it.each([
    ['tertiary', '#151E3F'],
    ['primary-light', '#ED9968'],
    ['not-a-colour', 'not-a-colour'],
    ['#123456', '#123456'],
    // inherited object keys are not colours
    ['toString', 'toString'],
  ])('%s -> %s', (name, value) => {
    expect(getThemeColor(name)).toBe(value);
  });
});

it('gives the utility classes the same colours', () => {
  expect(preset.theme.extend.colors).toEqual(themeColors);
});
