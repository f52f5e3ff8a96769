import { joinPath, pathExists, readDirectory, readTextFile } from '../../native/fileSystem';
import type { LegacyFileAccess } from './legacyFiles';

/** The import's file access in the desktop build, through the shell's plugins. */
export const nativeLegacyFiles: LegacyFileAccess = {
  readDir: async (path) =>
    (await readDirectory(path)).map((entry) => ({ name: entry.name, isDirectory: entry.is_directory, isFile: entry.is_file })),
  exists: pathExists,
  readTextFile,
  join: joinPath,
};
