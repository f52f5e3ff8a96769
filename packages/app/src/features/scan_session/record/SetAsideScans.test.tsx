import { act, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A, type ScanSessionManagerState } from '../scanSessionManagerSlice';
import { ASSESSMENT, makeSerializedMatrix, SESSION_A } from '../testing/fixtures';
import { createWorkspaceHarness } from '../testing/workspaceHarness';
import { describeUnsentScanWork, holdsUnsentScanWork } from '../warnBeforeLosingQueuedScans';
import { ScansTable } from './ScansTable';

const downloads = vi.hoisted(() => [] as { blob: Blob; filename: string }[]);
vi.mock('../../../utils/download', () => ({
  download: async (blob: Blob, filename: string) => void downloads.push({ blob, filename }),
}));

const blobText = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsText(blob);
  });

const REASON = 'Scan session 5 belongs to another patient or clinic';

beforeEach(() => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

/** A session with one uploaded scan and, of two scans taken after it, the first refused by the server. */
function sessionWithRefusedScan() {
  const harness = createWorkspaceHarness();
  const { store } = harness;
  store.dispatch(A.setSessionID(SESSION_A.session_id));
  store.dispatch(A.setPatientID(SESSION_A.patient_id));
  store.dispatch(A.setClinicID(SESSION_A.clinic_id));
  store.dispatch(A.setAssessmentDetails(ASSESSMENT));
  for (const value of [1000, 2000, 3000]) store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value })));
  const slice = (): ScanSessionManagerState => store.getState()['scan-session-manager'];
  const [first, refused, third] = slice().unuploaded_scan_refs.map((ref) => ref.scan_id);
  store.dispatch(A.setScanUploaded(first));
  store.dispatch(A.setScanRefused({ scan_id: refused, reason: REASON }));
  store.dispatch(A.setScanUploaded(third));
  return { harness, store, slice, refused };
}

describe('set-aside scans in the scans table', () => {
  it('lists a refused scan with its reason beside the uploaded ones, saves it to a file, and then no longer holds the window', async () => {
    const { harness, slice, refused } = sessionWithRefusedScan();
    downloads.length = 0;
    render(<ScansTable />, { wrapper: harness.Wrapper });
    const list = screen.getByRole('region', { name: 'Scans set aside (1)' });
    within(list).getByText(REASON);
    expect(holdsUnsentScanWork(slice())).toBe(true);
    expect(describeUnsentScanWork(slice())).toBe(
      'This session has 1 scan set aside by the server and not saved. If you close Quorvane now, they are lost.',
    );

    await act(async () => within(list).getByRole('button', { name: 'Download scan data' }).click());
    await act(() => vi.waitFor(() => expect(within(list).queryByText('(saved to a file)')).not.toBeNull()));
    expect(downloads.map((file) => file.filename)).toEqual([`quorvane-scan-${refused}.json`]);
    const saved = JSON.parse(await blobText(downloads[0].blob)) as { matrix: { sample_value: number }[][][] };
    expect(saved.matrix[0][0][0].sample_value).toBe(2000);
    expect(harness.toastTexts()).toEqual(['Downloaded scan successfully! (check your downloads directory)']);
    expect(holdsUnsentScanWork(slice())).toBe(false);
  });

  it('sends a set-aside scan again under its own id when the user retries it', async () => {
    const { harness, store, slice, refused } = sessionWithRefusedScan();
    render(<ScansTable />, { wrapper: harness.Wrapper });
    await act(async () => screen.getByRole('button', { name: 'Retry upload' }).click());
    expect(screen.queryByRole('region', { name: /Scans set aside/ })).toBeNull();
    expect(slice().unuploaded_scan_refs.map((ref) => ref.scan_id)).toEqual([refused]);
    act(() => {
      store.dispatch(A.setScanUploaded(refused));
    });
    expect(slice().uploaded_scan_refs.map((ref) => ref.scan_index)).toEqual([0, 1, 2]);
    expect(slice().uploaded_scan_matrices[2].matrix[0][0][0].sample_value).toBe(2000);
  });
});

describe('what closing the window would leave behind', () => {
  const LOST = ' If you close Quorvane now, they are lost.';
  // kept: the desktop build, where every scan of the page is on disk.
  it.each([
    [{}, false, ''],
    [{ running: true }, true, 'This session has a scan under way. The scan under way is lost if you close now.'],
    [{ queued: 3, tags: 1 }, false, `This session has 3 scans waiting for the server and 1 tag waiting for the server.${LOST}`],
    [
      { queued: 3, tags: 1 },
      true,
      'This session has 3 scans waiting for the server and 1 tag waiting for the server. The 3 scans waiting for the server are saved on this computer and uploaded after you next sign in. The tag is lost if you close now.',
    ],
    [
      { running: true, queued: 1, setAside: 2, tags: 2 },
      true,
      'This session has a scan under way, 1 scan waiting for the server, 2 scans set aside by the server and not saved and 2 tags waiting for the server. The scan waiting for the server is saved on this computer and uploaded after you next sign in. The 2 scans the server refused are not uploaded after the next sign-in: the server refuses them again. Download or retry each before closing. The scan under way and the tags are lost if you close now.',
    ],
  ])('%o, kept on this computer: %s', (counts: { running?: boolean; queued?: number; setAside?: number; tags?: number }, kept, expected) => {
    const { store, slice } = (() => {
      const harness = createWorkspaceHarness();
      const s = harness.store;
      s.dispatch(A.setSessionID(SESSION_A.session_id));
      s.dispatch(A.setClinicID(SESSION_A.clinic_id));
      s.dispatch(A.setAssessmentDetails(ASSESSMENT));
      return { store: s, slice: (): ScanSessionManagerState => s.getState()['scan-session-manager'] };
    })();
    if (counts.running) store.dispatch(A.setRunning(true));
    for (let i = 0; i < (counts.queued ?? 0) + (counts.setAside ?? 0); i++) store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    for (const ref of slice().unuploaded_scan_refs.slice(0, counts.setAside ?? 0)) {
      store.dispatch(A.setScanRefused({ scan_id: ref.scan_id, reason: REASON }));
    }
    for (let i = 0; i < (counts.tags ?? 0); i++) store.dispatch(A.addTagToScan({ scan_id: SESSION_A.session_id, tag: 'Resting' }));
    const onDisk = new Set([...slice().unuploaded_scan_refs, ...slice().refused_scan_refs].map((ref) => ref.scan_id));
    expect(describeUnsentScanWork(slice(), { kept: kept ? { onDisk, tagsOnDisk: new Set() } : undefined })).toBe(expected);
    expect(holdsUnsentScanWork(slice())).toBe(expected !== '');
  });
});

describe('a scan kept by an earlier run and refused at sign-in', () => {
  it('is listed in its own session only, named by its patient', () => {
    const harness = createWorkspaceHarness();
    const { store } = harness;
    store.dispatch(A.setSessionID(SESSION_A.session_id));
    store.dispatch(A.setPatientID(SESSION_A.patient_id));
    store.dispatch(A.setClinicID(SESSION_A.clinic_id));
    store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    store.dispatch(A.setScanUploaded(store.getState()['scan-session-manager'].unuploaded_scan_refs[0].scan_id));
    const otherSession = '3e8a0d85-7a3b-4c96-8d6f-8a3d4c5e6f72';
    store.dispatch(
      A.setAsideKeptScan({
        ref: {
          scan_id: '91000000-0000-4000-8000-000000000009',
          scan_index: 0,
          scan_finish_time: new Date(2026, 11, 17, 9, 14).getTime(),
          taken_for: { session_id: otherSession, patient_id: SESSION_A.patient_id, clinic_id: SESSION_A.clinic_id, patient_name: 'Ada Example' },
        },
        matrix: makeSerializedMatrix(),
        reason: REASON,
      }),
    );
    render(<ScansTable />, { wrapper: harness.Wrapper });
    expect(screen.queryByRole('region', { name: /Scans set aside/ })).toBeNull();
    act(() => {
      store.dispatch(A.setSessionID(otherSession));
    });
    const list = screen.getByRole('region', { name: 'Scans set aside (1)' });
    within(list).getByText(/^Scan of Ada Example taken at/);
  });
});
