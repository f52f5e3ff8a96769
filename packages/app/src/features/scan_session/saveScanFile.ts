import type { ToastsContextValue } from '../../contexts/toasts';
import { isNativeAppEnv } from '../../utils/appEnv';
import { download } from '../../utils/download';

export const scanDownloadFileName = (scan_id: string) => `quorvane-scan-${scan_id}.json`;

/** Saves one scan's data as a JSON file, says in a toast how that went, and whether it was saved. */
export async function saveScanFile(blob: Blob, scan_id: string, createToast: ToastsContextValue['createToast']): Promise<boolean> {
  try {
    await download(blob, scanDownloadFileName(scan_id));
  } catch (error) {
    console.error(error);
    createToast({ message: 'Failed to download scan data as JSON file!', variant: 'failure' });
    return false;
  }
  const where = isNativeAppEnv() ? ' (check your downloads directory)' : '';
  createToast({ message: `Downloaded scan successfully!${where}`, variant: 'success' });
  return true;
}
