// A component whose rendering differs by platform keeps its web rendering in
// "name.web.tsx" beside the shared "name.tsx"; every resolver of the web build
// (Vite, Vitest) must try the ".web" file first.
export const webResolveExtensions = [
  '.web.tsx',
  '.web.ts',
  '.web.jsx',
  '.web.js',
  '.tsx',
  '.ts',
  '.jsx',
  '.js',
  '.mjs',
  '.json',
];
