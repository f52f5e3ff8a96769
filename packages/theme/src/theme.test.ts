import { describe, expect, it } from 'vitest';
import { getThemeColor, themeAnimations, themeColors } from './index';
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

it('gives dialogs their two 150 ms animations', () => {
  expect(preset.theme.extend.animation).toEqual(themeAnimations);
  expect(themeAnimations).toEqual({
    overlayShow: 'overlayShow 150ms cubic-bezier(0.16, 1, 0.3, 1)',
    contentShow: 'contentShow 150ms cubic-bezier(0.16, 1, 0.3, 1)',
  });
  expect(preset.theme.extend.keyframes.contentShow.from.transform).toBe('translate(-50%, -48%) scale(0.96)');
});
