// The import's file access over Node's file system, for tests and for writing
// generated exports to disk (the desktop test reads them through the shell).
import { existsSync } from 'node:fs';
import { mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { LegacyFileAccess } from '../legacyFiles';
import type { LegacyExportTree, LegacyKind } from './legacyExportFixtures';

// Legacy files are UTF-8; a file in another encoding fails its read rather
// than reaching the readers with replacement characters in place of its bytes.
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

export const nodeLegacyFiles: LegacyFileAccess = {
  // Like the shell, an entry's kind is that of what a link points to.
  readDir: async (path) =>
    Promise.all(
      (await readdir(path, { withFileTypes: true })).map(async (entry) => {
        const target = entry.isSymbolicLink() ? await stat(join(path, entry.name)).catch(() => undefined) : entry;
        return { name: entry.name, isDirectory: target?.isDirectory() ?? false, isFile: target?.isFile() ?? false };
      }),
    ),
  exists: async (path) => existsSync(path),
  readTextFile: async (path) => utf8.decode(await readFile(path)),
  join: async (...parts) => join(...parts),
};

export async function writeLegacyExport(root: string, tree: LegacyExportTree): Promise<void> {
  await mkdir(root, { recursive: true });
  for (const kind of ['practitioners', 'patients', 'scans'] as LegacyKind[]) {
    await mkdir(join(root, kind), { recursive: true });
    for (const [name, content] of Object.entries(tree[kind])) {
      if (content === null) await mkdir(join(root, kind, name), { recursive: true });
      else await writeFile(join(root, kind, name), content);
    }
  }
  for (const [name, content] of Object.entries(tree.extra ?? {})) await writeFile(join(root, name), content);
}
