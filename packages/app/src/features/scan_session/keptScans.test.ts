// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { IDS, SUBJECTS, WORLD, startTestApi, type TestApi } from '@quorvane/api-service';
import { authScopes } from '@quorvane/trpc-client';
import { standInClient } from '../../test/standInClient';
import { makeStore } from '../../store/makeStore';
import {
  keepUnsentScans, keptScansSentMessage, sendKeptScans, type KeptScan, type KeptScansFolder, type SetAsideRecord,
} from './keptScans';
import { KeptScansStatus } from './keptScansStatus';
import { keptScansStatusLines } from './KeptScansStatusLine';
import { describeUnsentScanWork } from './warnBeforeLosingQueuedScans';
import { SCAN_SESSION_MANAGER_SLICE_NAME, scanSessionActions as A } from './scanSessionManagerSlice';
import { makeSerializedMatrix } from './testing/fixtures';

/**
 * The shell's folder, in memory: each write replaces a file whole; a listing
 * names each record's file and, once, the files the shell moved aside.
 */
function memoryFolder(files = new Map<string, string>(), setAside: SetAsideRecord[] = []) {
  const folder: KeptScansFolder = {
    keep: async (scan) => void files.set(scan.scan_id, JSON.stringify(scan)),
    forget: async (file) => void files.delete(file),
    list: async () => ({ records: [...files].map(([file, record]) => ({ file, record })), set_aside: setAside.splice(0) }),
  };
  return { folder, files };
}

function sessionStore() {
  const store = makeStore();
  store.dispatch(A.setClinicID(IDS.clinic));
  store.dispatch(A.setPatientID(IDS.patient));
  store.dispatch(A.setSessionID(IDS.session));
  const slice = () => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
  return { store, slice };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('scans kept on this computer', () => {
  it('keeps each scan while it waits for the server or is set aside unsaved, and forgets it once uploaded or saved', async () => {
    const { store, slice } = sessionStore();
    const { folder, files } = memoryFolder();
    const stop = keepUnsentScans(store, folder, { userId: () => SUBJECTS.clinician });
    for (let i = 0; i < 3; i++) store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1000 * i })));
    await settle();
    const [uploaded, refused, waiting] = slice().unuploaded_scan_refs;
    expect([...files.keys()].sort()).toEqual([uploaded, refused, waiting].map((ref) => ref.scan_id).sort());
    expect(JSON.parse(files.get(waiting.scan_id)!)).toEqual({
      scan_id: waiting.scan_id,
      session_id: IDS.session,
      patient_id: IDS.patient,
      clinic_id: IDS.clinic,
      measurement_time: waiting.scan_finish_time,
      user_id: SUBJECTS.clinician,
      data: slice().unuploaded_scan_matrices[2],
    });

    store.dispatch(A.setScanUploaded(uploaded.scan_id));
    store.dispatch(A.setScanRefused({ scan_id: refused.scan_id, reason: 'No' }));
    // Progress of the next scan changes nothing kept.
    store.dispatch(A.setRunning(true));
    await settle();
    expect([...files.keys()].sort()).toEqual([refused.scan_id, waiting.scan_id].sort());

    store.dispatch(A.setRefusedScanSaved(refused.scan_id));
    await settle();
    expect([...files.keys()]).toEqual([waiting.scan_id]);
    stop();
  });

  it('writes one scan in order, so a scan uploaded while it is being kept ends forgotten', async () => {
    const { store, slice } = sessionStore();
    const { files } = memoryFolder();
    let release!: () => void;
    const slowFolder: KeptScansFolder = {
      keep: (scan) =>
        new Promise<void>((resolve) => {
          release = () => {
            files.set(scan.scan_id, JSON.stringify(scan));
            resolve();
          };
        }),
      forget: async (scan_id) => void files.delete(scan_id),
      list: async () => [],
    };
    const stop = keepUnsentScans(store, slowFolder);
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    store.dispatch(A.setScanUploaded(slice().unuploaded_scan_refs[0].scan_id));
    await settle();
    release();
    await settle();
    await settle();
    expect(files.size).toBe(0);
    stop();
  });
});

describe('kept scans sent after sign-in, against the local API server', () => {
  let api: TestApi;
  let token: string;
  beforeAll(async () => {
    api = await startTestApi();
    await api.seed(WORLD);
    token = await api.mint({ sub: SUBJECTS.clinician, scope: authScopes.join(' ') });
  });
  afterAll(() => api?.close());

  it('stores each kept scan once under its own id and time, sets aside what the server refuses, and leaves unreadable files', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { client, session, trpc } = standInClient(api.trpcUrl, token);
    const kept = (n: number, fields: Partial<KeptScan> = {}): KeptScan => ({
      scan_id: `90000000-0000-4000-8000-00000000000${n}`,
      session_id: IDS.session,
      patient_id: IDS.patient,
      clinic_id: IDS.clinic,
      measurement_time: 1_650_000_000_000 + n * 26_000,
      data: makeSerializedMatrix({ value: 1000 + n }) as KeptScan['data'],
      ...fields,
    });
    const scans = [kept(1), kept(2), kept(3, { session_id: '3e8a0d85-7a3b-4c96-8d6f-8a3d4c5e6f70' })];
    // The first reached the server before the crash, but its answer did not reach the page.
    client.auth = session;
    await client.client.scans.upload.mutate(scans[0] as never);
    const { folder, files } = memoryFolder(new Map([...scans.map((s) => [s.scan_id, JSON.stringify(s)] as const), ['torn', '{"scan_id":']]));
    const { store, slice } = sessionStore();
    const toasts: string[] = [];

    const { left } = await sendKeptScans({
      store, trpc, auth: session, userId: SUBJECTS.clinician, folder, createToast: (t) => toasts.push(t.message),
    });
    expect(left).toBe(0);

    const stored = (await client.client.scans.query.query({ type: 'session', session_id: IDS.session })) as KeptScan[];
    for (const scan of scans.slice(0, 2)) {
      expect(stored.filter((s) => s.scan_id === scan.scan_id)).toEqual([
        expect.objectContaining({ measurement_time: scan.measurement_time, data: scan.data }),
      ]);
    }
    expect(slice().refused_scan_refs.map((ref) => ref.scan_id)).toEqual([scans[2].scan_id]);
    expect(slice().refused_scan_refs[0].scan_finish_time).toBe(scans[2].measurement_time);
    expect(toasts).toEqual([
      expect.stringMatching(/^A file in the folder of kept scans is not a scan Quorvane can read; it was left in place: torn$/),
      expect.stringMatching(/^The server refused a scan kept on this computer \(an unnamed patient's session, scan taken at .+\); it was set aside in that session: /),
      keptScansSentMessage(2),
    ]);
    // The set-aside scan stays kept (the page's own watch keeps it from now on); the torn file is left.
    expect([...files.keys()].sort()).toEqual([scans[2].scan_id, 'torn'].sort());
  });
});
