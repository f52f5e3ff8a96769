import { invokeNative } from '../native/bridge';
import { NativeCommand } from '../native/shellApi';
import { getFrontendEnvironmentType } from './appEnv';

/**
 * A file name that stays inside the Downloads folder: no folder separators,
 * no "." or ".." and no control characters. Callers pass names they make
 * themselves ("anonymized-dataset.json", a chosen file's name with a new
 * ending), so anything else is a fault, not something to repair.
 */
export function isPlainDownloadFileName(filename: string): boolean {
  return (
    filename.length > 0 &&
    filename !== '.' &&
    filename !== '..' &&
    !filename.includes('..') &&
    !/[/\\:]/.test(filename) &&
    // eslint-disable-next-line no-control-regex
    !/[\u0000-\u001f\u007f]/.test(filename)
  );
}

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const chunk = 0x8000;
  for (let offset = 0; offset < bytes.length; offset += chunk) {
    binary += String.fromCharCode(...bytes.subarray(offset, offset + chunk));
  }
  return btoa(binary);
}

async function writeToDownloads(blob: Blob, filename: string): Promise<void> {
  try {
    if (!isPlainDownloadFileName(filename)) {
      throw new Error(`Refusing to write outside the Downloads folder: ${JSON.stringify(filename)}`);
    }
    const bytes = new Uint8Array(await blob.arrayBuffer());
    await invokeNative(NativeCommand.fsWriteFile, {
      path: filename,
      base_dir: 'download',
      data: bytesToBase64(bytes),
    });
  } catch (error) {
    console.error(error);
    throw new Error(`Failed to write file "${filename}" to downloads folder`);
  }
}

function saveInBrowser(blob: Blob, filename: string): void {
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = filename;
    link.click();
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Saves a file into the user's Downloads folder under the given plain file name. */
export async function download(blob: Blob, filename: string): Promise<void> {
  const environment = getFrontendEnvironmentType();
  if (environment === 'native') {
    await writeToDownloads(blob, filename);
  } else if (environment === 'web') {
    saveInBrowser(blob, filename);
  } else {
    throw new Error('Unsupported environment to download blob in');
  }
}
