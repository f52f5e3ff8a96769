/** One entry of a listed directory. */
export interface LegacyDirectoryEntry {
  name: string;
  isDirectory: boolean;
  /** A regular file, or a link to one: a folder, FIFO or device is none. */
  isFile: boolean;
}

/**
 * What the import needs of the disk. The desktop build answers through the
 * shell's file-system and path plugins; tests answer from a real folder.
 */
export interface LegacyFileAccess {
  readDir(path: string): Promise<LegacyDirectoryEntry[]>;
  exists(path: string): Promise<boolean>;
  readTextFile(path: string): Promise<string>;
  join(...parts: string[]): Promise<string>;
}

export type ToastFunction = (options: { message: string; variant: 'primary' | 'success' | 'failure' }) => void;
