// Relative, not the package name: the build's config loader bundles relative
// imports but leaves packages to Node, which cannot load TypeScript sources.
import quorvaneTailwindPreset from '../packages/theme/src/tailwindPreset.ts';
import type { Config } from 'tailwindcss';

const config: Config = {
  presets: [quorvaneTailwindPreset],
  content: [
    `${import.meta.dirname}/index.html`,
    `${import.meta.dirname}/src/**/*.{ts,tsx}`,
    `${import.meta.dirname}/../packages/app/src/**/*.{ts,tsx}`,
  ],
};

export default config;
