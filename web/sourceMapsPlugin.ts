import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

/** Whether a source map entry names a file of a third-party package. */
export function isLibrarySource(source: string): boolean {
  return /(^|\/)node_modules\//.test(source);
}

/**
 * The packaged program carries every source map of the export. Their
 * mappings stay whole, so any frame of a stack trace still resolves to its
 * file and line; the text of our own sources stays too, but the text of the
 * libraries (React, the error-reporting SDK, charts, 3D) is left out: it is
 * most of the maps' weight, and each library's published package holds it.
 */
export function librarySourcesOutOfMapsPlugin(): Plugin {
  return {
    name: 'quorvane-library-sources-out-of-maps',
    apply: 'build',
    writeBundle(options, bundle) {
      const dir = options.dir;
      if (dir === undefined) return;
      for (const fileName of Object.keys(bundle)) {
        if (!fileName.endsWith('.map')) continue;
        const path = join(dir, fileName);
        const map = JSON.parse(readFileSync(path, 'utf8')) as { sources?: string[]; sourcesContent?: (string | null)[] };
        if (!map.sources || !map.sourcesContent) continue;
        map.sourcesContent = map.sourcesContent.map((content, i) => (isLibrarySource(map.sources![i] ?? '') ? null : content));
        writeFileSync(path, JSON.stringify(map));
      }
    },
  };
}
