import react from '@vitejs/plugin-react';
import autoprefixer from 'autoprefixer';
import { isAbsolute, join, relative } from 'node:path';
import tailwindcss from 'tailwindcss';
import { defineConfig, loadEnv } from 'vite';
import { buildSettingsDefine } from './buildSettings.ts';
import { developmentInspectorPlugin } from './developmentInspector.ts';
import { renderLandingMarkup } from './landingPage.ts';
import { staticPagesPlugin } from './pagesPlugin.ts';
import { librarySourcesOutOfMapsPlugin } from './sourceMapsPlugin.ts';
import { webResolveExtensions } from './resolveExtensions.ts';
import tailwindConfig from './tailwind.config.ts';

const webDir = import.meta.dirname;
const pagesDir = join(webDir, 'src/pages');
const appSrc = join(webDir, '../packages/app/src');
// What start-up imports before the first page's chunk, in order: the
// application's code, then the provider stack (see loadProviderStack).
const startupModules = [
  join(webDir, 'src/app.tsx'),
  join(appSrc, 'features/auth/AuthProvider.tsx'),
  join(appSrc, 'provider/SessionProviders.tsx'),
  join(appSrc, 'provider/Provider.tsx'),
];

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
      staticPagesPlugin(pagesDir, startupModules, () => renderLandingMarkup(join(webDir, 'vite.config.ts'), mode)),
      librarySourcesOutOfMapsPlugin(),
      developmentInspectorPlugin(
        mode,
        process.env.NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS ?? loadEnv(mode, webDir, '').NEXT_PUBLIC_QUORVANE_REACT_DEVTOOLS,
      ),
    ],
    resolve: {
      extensions: webResolveExtensions,
      // One React for the whole page: the tiling layout's drag-and-drop backend
      // declares an older React DOM as its peer and would otherwise bundle its own.
      dedupe: ['react', 'react-dom'],
    },
    define: buildSettingsDefine(mode, webDir),
    css: { postcss: { plugins: [tailwindcss(tailwindConfig), autoprefixer()] } },
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      sourcemap: true,
      assetsDir: 'static',
      // The export is served from the program's own asset table, not over a network.
      chunkSizeWarningLimit: 2048,
      rolldownOptions: {
        output: {
          // A page's own chunk (what the router loads for it) sits under
          // "static/pages/" by its route file's path, apart from the shared ones.
          chunkFileNames: ({ facadeModuleId }) => {
            const page = facadeModuleId && relative(pagesDir, facadeModuleId);
            return page && !page.startsWith('..') && !isAbsolute(page)
              ? `static/pages/${page.replace(/\.tsx$/, '')}-[hash].js`
              : 'static/[name]-[hash].js';
          },
        },
      },
    },
    server: { host: '127.0.0.1' },
  };
});
