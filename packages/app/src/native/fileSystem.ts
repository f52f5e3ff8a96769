// The page side of the shell's dialog, file-system and path plugins. Paths
// are absolute; the shell reads only inside its scope, which grows by each
// folder the user picks in the open dialog.
import { invokeNative } from './bridge';
import { NativeCommand } from './shellApi';

export interface NativeDirectoryEntry {
  name: string;
  is_directory: boolean;
  is_file: boolean;
  is_symlink: boolean;
}

/** The chosen directories: an empty list when the dialog was cancelled. */
export async function chooseDirectories(title?: string): Promise<string[]> {
  const picked = await invokeNative<string | string[] | null>(NativeCommand.dialogOpen, {
    directory: true,
    multiple: true,
    ...(title !== undefined && { title }),
  });
  if (picked === null || picked === undefined) return [];
  return Array.isArray(picked) ? picked : [picked];
}

export function readDirectory(path: string): Promise<NativeDirectoryEntry[]> {
  return invokeNative<NativeDirectoryEntry[]>(NativeCommand.fsReadDir, { path });
}

export function pathExists(path: string): Promise<boolean> {
  return invokeNative<boolean>(NativeCommand.fsExists, { path });
}

export function readTextFile(path: string): Promise<string> {
  return invokeNative<string>(NativeCommand.fsReadTextFile, { path });
}

export function joinPath(...paths: string[]): Promise<string> {
  return invokeNative<string>(NativeCommand.pathJoin, { paths });
}
