import { UUID_Utils } from '@quorvane/common';
import type { LegacyDirectoryEntry, LegacyFileAccess, ToastFunction } from './legacyFiles';

/** Record id to the absolute path of its file, in the order gathered. */
export interface LoadAllFilePathsToUploadResult {
  practitioners: Map<string, string>;
  patients: Map<string, string>;
  scans: Map<string, string>;
  /**
   * Gathered paths whose entry is no regular file (a folder, FIFO or device
   * named like a record): the conversion reports them without reading them,
   * since reading a FIFO or a device would wait for ever.
   */
  notFiles?: Set<string>;
}

export interface SelectImportDirectoriesRef {
  selected: string[];
}

const KINDS = [
  { key: 'practitioners', singular: 'practitioner', none: 'No practitioners found in' },
  { key: 'patients', singular: 'patient', none: 'No patients found in' },
  { key: 'scans', singular: 'scan', none: 'No scans found in' },
] as const;

// Folders copied from a Mac carry Finder's bookkeeping files; they are no records.
function withoutFinderFiles(entries: LegacyDirectoryEntry[]): LegacyDirectoryEntry[] {
  return entries.filter((entry) => !entry.name.includes('.DS_Store'));
}

/** Shows the step's toast and ends the gathering. */
class GatherStop extends Error {}

function stop(toast: ToastFunction, message: string): never {
  toast({ message, variant: 'failure' });
  throw new GatherStop(message);
}

async function gatherDirectory(
  dir: string,
  files: LegacyFileAccess,
  toast: ToastFunction,
  gathered: LoadAllFilePathsToUploadResult,
): Promise<void> {
  toast({ message: `Analyzing '${dir}'`, variant: 'primary' });
  const children = withoutFinderFiles(await files.readDir(dir));
  if (children.length !== 3) stop(toast, `Expected 3 children in ${dir}, found ${children.length}`);
  const byName = new Map(children.map((entry) => [entry.name, entry]));
  if (!KINDS.every((kind) => byName.has(kind.key))) {
    stop(toast, `Expected children 'patients', 'practitioners', and 'scans' in ${dir}`);
  }
  if (!KINDS.every((kind) => byName.get(kind.key)!.isDirectory)) {
    stop(toast, `Failed to find one or more expected children directories in ${dir}`);
  }
  const listings: { path: string; entries: LegacyDirectoryEntry[] }[] = [];
  for (const kind of KINDS) {
    const path = await files.join(dir, kind.key);
    listings.push({ path, entries: withoutFinderFiles(await files.readDir(path)) });
  }
  KINDS.forEach((kind, index) => {
    if (listings[index].entries.length === 0) stop(toast, `${kind.none} ${listings[index].path}`);
  });
  for (const [index, kind] of KINDS.entries()) {
    const map = gathered[kind.key];
    for (const entry of listings[index].entries) {
      if (!entry.name.endsWith('.json')) stop(toast, `Invalid ${kind.singular} file found: ${entry.name}`);
      const id = entry.name.split('.')[0];
      if (!UUID_Utils.validate(id)) stop(toast, `Invalid ${kind.singular} ID found: ${id}`);
      if (map.has(id)) stop(toast, `Duplicate ${kind.singular} found: ${entry.name}`);
      const path = await files.join(listings[index].path, entry.name);
      map.set(id, path);
      if (!entry.isFile) gathered.notFiles!.add(path);
    }
  }
}

/**
 * Lists the chosen export directories and maps every record id to its file.
 * Stops at the first problem, after its toast and a closing failure toast.
 */
export async function loadAllFilePathsToUpload(
  toast: ToastFunction,
  selection: SelectImportDirectoriesRef,
  files: LegacyFileAccess,
): Promise<LoadAllFilePathsToUploadResult> {
  try {
    if (selection.selected.length === 0) stop(toast, 'No directories selected');
    const gathered: LoadAllFilePathsToUploadResult = {
      practitioners: new Map(),
      patients: new Map(),
      scans: new Map(),
      notFiles: new Set(),
    };
    for (const dir of selection.selected) await gatherDirectory(dir, files, toast, gathered);
    toast({ message: 'List of files to upload prepared successfully', variant: 'success' });
    return gathered;
  } catch (failure) {
    if (!(failure instanceof GatherStop)) console.error('Failed to list legacy data directories', failure);
    toast({ message: 'Failed to load directories of legacy data to upload!', variant: 'failure' });
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}
