import { themeAnimations, themeColors, themeKeyframes } from './index.ts';

// Extends rather than replaces Tailwind's defaults: screens keep 640/768/1024 px
// and the default palette stays available beside the theme's names.
const quorvaneTailwindPreset = {
  theme: {
    extend: {
      colors: { ...themeColors },
      keyframes: { ...themeKeyframes },
      animation: { ...themeAnimations },
    },
  },
};

export default quorvaneTailwindPreset;
