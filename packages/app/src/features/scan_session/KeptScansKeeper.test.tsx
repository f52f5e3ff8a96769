import { act, render, screen } from '@testing-library/react';
import useSWR from 'swr';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Page } from '../../design/frame/Page';
import { PageStatusContext } from '../../design/frame/PageStatus';
import { FakeNativeBridge, type UnsentScansFolderState } from '../../test/fakeNativeBridge';
import { signedInAs } from '../auth/testing';
import { KeptScansKeeper } from './KeptScansKeeper';
import { KeptScansStatusLine } from './KeptScansStatusLine';
import { scanSessionActions as A } from './scanSessionManagerSlice';
import { makeSerializedMatrix, SESSION_A } from './testing/fixtures';
import { createWorkspaceHarness } from './testing/workspaceHarness';

const CLINICIAN = 'auth0|clinician';
const OWNER = 'auth0|owner';

const record = (n: number, user_id: string) =>
  JSON.stringify({
    scan_id: `91000000-0000-4000-8000-00000000000${n}`,
    ...SESSION_A,
    measurement_time: 1_660_000_000_000 + n,
    user_id,
    data: makeSerializedMatrix({ value: n }),
  });

function noAnswer() {
  const failure = new Error('fetch failed');
  failure.name = 'TRPCClientError';
  return failure;
}

let bridge: FakeNativeBridge;
let restore: () => void;
beforeEach(() => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  bridge = new FakeNativeBridge();
  restore = bridge.install();
});
afterEach(() => {
  restore();
  vi.useRealTimers();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

/** A page as every screen draws it, with the provider stack's status lines, and data of its own to load. */
function Screen({ load }: { load: () => Promise<string> }) {
  // No retry of its own: what loads it again is the server answering the kept scans.
  const { data } = useSWR('/api/clinics', load, { shouldRetryOnError: false });
  return (
    <PageStatusContext.Provider value={<KeptScansStatusLine />}>
      <Page title="Dashboard">
        <p>{data ?? 'nothing loaded'}</p>
      </Page>
      <KeptScansKeeper />
    </PageStatusContext.Provider>
  );
}

const statusLines = () =>
  screen.queryByRole('status', { name: 'Scans kept on this computer' })?.querySelectorAll('p') ?? ([] as unknown as NodeListOf<HTMLElement>);
const texts = () => [...statusLines()].map((line) => line.lastElementChild?.textContent);

describe('scans kept on this computer, on every page', () => {
  it("says the server is not answering and how many of the user's scans wait, tells of another user's, and loads the page once the server answers", async () => {
    vi.useFakeTimers();
    const files = new Map([
      ['91000000-0000-4000-8000-000000000001', record(1, CLINICIAN)],
      ['91000000-0000-4000-8000-000000000002', record(2, CLINICIAN)],
      ['91000000-0000-4000-8000-000000000003', record(3, OWNER)],
    ]);
    bridge.emulateUnsentScansFolder({ files });
    let away = true;
    const harness = createWorkspaceHarness({ auth: signedInAs(CLINICIAN, []) });
    harness.procedures['scans.upload'] = vi.fn(async () => {
      if (away) throw noAnswer();
    });
    const load = vi.fn(async () => {
      if (away) throw noAnswer();
      return 'Riverside Clinic';
    });
    render(<Screen load={load} />, { wrapper: harness.Wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(texts()).toEqual([
      'The server is not answering. 2 scans kept on this computer wait and will be sent when it answers again.',
      '1 scan taken by another user is waiting on this computer; it is sent when that user signs in.',
    ]);
    screen.getByText('nothing loaded');

    away = false;
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(texts()).toEqual(['1 scan taken by another user is waiting on this computer; it is sent when that user signs in.']);
    expect([...files.keys()]).toEqual(['91000000-0000-4000-8000-000000000003']);
    screen.getByText('Riverside Clinic');
    expect(harness.toastTexts()).toEqual(['2 scans kept on this computer from an earlier run were uploaded']);
  });

  it('keeps saying how many scans could not be saved on this computer until a later try saves them', async () => {
    vi.useFakeTimers();
    const folder: UnsentScansFolderState = { files: new Map(), failKeeps: 'Could not keep the scan: No space left on device' };
    const { files } = folder;
    bridge.emulateUnsentScansFolder(folder);
    const harness = createWorkspaceHarness({ auth: signedInAs(CLINICIAN, []) });
    render(<Screen load={async () => 'loaded'} />, { wrapper: harness.Wrapper });
    act(() => {
      harness.store.dispatch(A.setSessionID(SESSION_A.session_id));
      harness.store.dispatch(A.setPatientID(SESSION_A.patient_id));
      harness.store.dispatch(A.setClinicID(SESSION_A.clinic_id));
      harness.store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 })));
      harness.store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 2 })));
    });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(texts()).toEqual([
      '2 scans could not be saved on this computer and exist only in this window until uploaded. Saving is tried again; keep Quorvane open.',
    ]);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(texts()).toHaveLength(1);
    folder.failKeeps = undefined;
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(texts()).toEqual([]);
    expect(files.size).toBe(2);
    expect(JSON.parse([...files.values()][0]) as { user_id: string }).toMatchObject({ user_id: CLINICIAN });
  });
});
