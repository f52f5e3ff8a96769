import react from '@vitejs/plugin-react';
import autoprefixer from 'autoprefixer';
import { join } from 'node:path';
import tailwindcss from 'tailwindcss';
import { defineConfig, loadEnv } from 'vite';
import { buildSettingsDefine } from './buildSettings.ts';
import { developmentInspectorPlugin } from './developmentInspector.ts';
import { staticPagesPlugin } from './pagesPlugin.ts';
import { librarySourcesOutOfMapsPlugin } from './sourceMapsPlugin.ts';
import { webResolveExtensions } from './resolveExtensions.ts';
import tailwindConfig from './tailwind.config.ts';

const webDir = import.meta.dirname;

export default defineConfig(({ mode, command }) => {
  if (command === 'build') {
    // The JSX transform and React's own build follow NODE_ENV; make them follow
    // the mode even when the calling process has its own (Vitest sets "test").
    process.env.NODE_ENV = mode === 'production' ? 'production' : 'development';
  }
  return {
    root: webDir,
    // Absolute asset addresses: pages under "/auth/" and "/admin/" load the same bundle.
    base: '/',
    plugins: [
      react(),
      staticPagesPlugin(join(webDir, 'src/pages')),
      librarySourcesOutOfMapsPlugin(),
      developmentInspectorPlugin(
        mode,
        process.env.NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS ?? loadEnv(mode, webDir, '').NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS,
      ),
    ],
    resolve: { extensions: webResolveExtensions },
    define: buildSettingsDefine(mode, webDir),
    css: { postcss: { plugins: [tailwindcss(tailwindConfig), autoprefixer()] } },
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      sourcemap: true,
      assetsDir: 'static',
      // The export is served from the program's own asset table, not over a network.
      chunkSizeWarningLimit: 2048,
    },
    server: { host: '127.0.0.1' },
  };
});
