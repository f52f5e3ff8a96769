import { readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Plugin } from 'vite';
import { htmlFileForRoute, isPageFile, routeFromPageFile } from './pageRoutes.ts';

export function listPageRoutes(pagesDir: string): string[] {
  const files = readdirSync(pagesDir, { recursive: true, encoding: 'utf8' })
    .map((file) => relative(pagesDir, join(pagesDir, file)).split('\\').join('/'))
    .filter(isPageFile);
  return files.map((file) => routeFromPageFile(`pages/${file}`)).sort();
}

/**
 * The desktop shell serves "/patients" from "/patients.html", so the export
 * needs an HTML file per route. Every page loads the same client bundle, whose
 * router picks the page from the address; the page code itself is split into
 * one chunk per route.
 */
export function staticPagesPlugin(pagesDir: string): Plugin {
  return {
    name: 'quorvane-static-pages',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const entry = bundle['index.html'];
      if (!entry || entry.type !== 'asset') {
        this.error('the export has no index.html to copy for each route');
      }
      for (const route of listPageRoutes(pagesDir)) {
        const fileName = htmlFileForRoute(route);
        if (fileName === 'index.html') continue;
        this.emitFile({ type: 'asset', fileName, source: entry.source });
      }
    },
  };
}
