import react from '@vitejs/plugin-react';
import autoprefixer from 'autoprefixer';
import tailwindcss from 'tailwindcss';
import { defineConfig, type InlineConfig } from 'vite';
import { BUILD_SETTING_NAMES } from '../../packages/app/src/utils/buildSettings.ts';
import { webResolveExtensions } from '../resolveExtensions.ts';
import tailwindConfig from '../tailwind.config.ts';

// The component gallery is a test page of its own: built apart from the web
// client's export and never packaged with it.
const settings: Record<string, string | undefined> = {
  NODE_ENV: 'production',
  NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT: 'web',
};

export function galleryConfig(outDir: string): InlineConfig {
  return {
    root: import.meta.dirname,
    base: '/',
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    resolve: { extensions: webResolveExtensions },
    define: Object.fromEntries(
      BUILD_SETTING_NAMES.map((name) => [`process.env.${name}`, settings[name] === undefined ? 'undefined' : JSON.stringify(settings[name])]),
    ),
    css: {
      postcss: {
        plugins: [
          tailwindcss({ ...tailwindConfig, content: [...(tailwindConfig.content as string[]), `${import.meta.dirname}/**/*.tsx`] }),
          autoprefixer(),
        ],
      },
    },
    // The organ viewer's page loads the body model from the web client's public folder.
    publicDir: `${import.meta.dirname}/../public`,
    build: {
      outDir,
      emptyOutDir: true,
      chunkSizeWarningLimit: 4096,
      // The kit's gallery, the analysis components over a generated session, and the organ viewer.
      rollupOptions: {
        input: {
          index: `${import.meta.dirname}/index.html`,
          analysis: `${import.meta.dirname}/analysis.html`,
          organs: `${import.meta.dirname}/organs.html`,
        },
      },
    },
  };
}

export default defineConfig(galleryConfig(`${import.meta.dirname}/../node_modules/.quorvane-gallery`));
