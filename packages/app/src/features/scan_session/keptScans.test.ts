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
import { ASSESSMENT, makeSerializedMatrix } from './testing/fixtures';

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
  const keptRecord = (n: number, fields: Partial<KeptScan> = {}): KeptScan => ({
    scan_id: `91000000-0000-4000-8000-00000000000${n}`,
    session_id: IDS.session,
    patient_id: IDS.patient,
    clinic_id: IDS.clinic,
    measurement_time: 1_660_000_000_000 + n * 26_000,
    data: makeSerializedMatrix({ value: 2000 + n }) as KeptScan['data'],
    ...fields,
  });
  const onServer = async (scan_id: string) => {
    const { client, session } = standInClient(api.trpcUrl, token);
    client.auth = session;
    const stored = (await client.client.scans.query.query({ type: 'session', session_id: IDS.session })) as KeptScan[];
    return stored.filter((scan) => scan.scan_id === scan_id).length;
  };

  it("sends only the signed-in user's kept scans and counts another user's, which stay on this computer", async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { session, trpc } = standInClient(api.trpcUrl, token);
    const mine = keptRecord(1, { user_id: SUBJECTS.clinician });
    const theirs = keptRecord(2, { user_id: SUBJECTS.owner, patient_name: 'Ada Example' });
    const { folder, files } = memoryFolder(new Map([mine, theirs].map((scan) => [scan.scan_id, JSON.stringify(scan)])));
    const { store } = sessionStore();
    const toasts: string[] = [];
    const result = await sendKeptScans({ store, trpc, auth: session, userId: SUBJECTS.clinician, folder, createToast: (t) => toasts.push(t.message) });
    expect(result).toEqual({ left: 0, ofOtherUsers: 1, serverAway: false });
    expect(await onServer(mine.scan_id)).toBe(1);
    expect(await onServer(theirs.scan_id)).toBe(0);
    expect([...files.keys()]).toEqual([theirs.scan_id]);
    expect(toasts).toEqual([keptScansSentMessage(1)]);
    expect(keptScansStatusLines({ ...new KeptScansStatus().get(), ofOtherUsers: result.ofOtherUsers }).map((line) => line.text)).toEqual([
      '1 scan taken by another user is waiting on this computer; it is sent when that user signs in.',
    ]);
  });

  it('forgets the file a record was listed under, tells once of what the shell moved aside, and sends kept tags after their scan', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { session, trpc } = standInClient(api.trpcUrl, token);
    const tag = { scan_tag_ref_id: '92000000-0000-4000-8000-000000000001', assessment_id: IDS.assessment, tag_name: 'Resting', tag_time: 1_660_000_001_000 };
    const scan = keptRecord(3, { user_id: SUBJECTS.clinician, tags: [tag] });
    // A record whose file name is not its scan id (renamed by hand, or copied).
    const files = new Map([['91000000-0000-4000-8000-0000000000ff', JSON.stringify(scan)]]);
    const moved = [{ file: '93000000-0000-4000-8000-000000000001.json', reason: 'not UTF-8' }];
    const { folder } = memoryFolder(files, moved);
    const { store } = sessionStore();
    const toasts: string[] = [];
    const toldUnreadable = new Set<string>();
    const send = () => sendKeptScans({ store, trpc, auth: session, userId: SUBJECTS.clinician, folder, toldUnreadable, createToast: (t) => toasts.push(t.message) });
    expect(await send()).toEqual({ left: 0, ofOtherUsers: 0, serverAway: false });
    expect(files.size).toBe(0);
    expect(await onServer(scan.scan_id)).toBe(1);
    const { client } = standInClient(api.trpcUrl, token);
    client.auth = session;
    const tags = (await client.client.scan_tags.list_tags.query({ session_id: IDS.session })) as { scan_tag_ref_id: string; scan_id: string }[];
    expect(tags.filter((listed) => listed.scan_tag_ref_id === tag.scan_tag_ref_id)).toEqual([
      expect.objectContaining({ scan_id: scan.scan_id, tag_name: 'Resting' }),
    ]);
    expect(toasts).toEqual([
      'A file in the folder of kept scans could not be read and was moved aside: 93000000-0000-4000-8000-000000000001.json (not UTF-8)',
      keptScansSentMessage(1),
    ]);
    await send();
    expect(toasts).toHaveLength(2);
  });

  it('sets a scan the server refuses aside in its own session, named by its patient, and keeps it with its waiting tags', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { session, trpc } = standInClient(api.trpcUrl, token);
    const otherSession = '3e8a0d85-7a3b-4c96-8d6f-8a3d4c5e6f71';
    const tag = { scan_tag_ref_id: '92000000-0000-4000-8000-000000000002', assessment_id: IDS.assessment, tag_name: 'Resting', tag_time: 1_660_000_002_000 };
    const scan = keptRecord(4, { user_id: SUBJECTS.clinician, session_id: otherSession, patient_name: 'Ada Example', tags: [tag] });
    const { folder, files } = memoryFolder(new Map([[scan.scan_id, JSON.stringify(scan)]]));
    const { store, slice } = sessionStore();
    const stop = keepUnsentScans(store, folder, { userId: () => SUBJECTS.clinician });
    const toasts: string[] = [];
    await sendKeptScans({ store, trpc, auth: session, userId: SUBJECTS.clinician, folder, createToast: (t) => toasts.push(t.message) });
    expect(slice().refused_scan_refs).toEqual([
      expect.objectContaining({
        scan_id: scan.scan_id,
        taken_for: { session_id: otherSession, patient_id: IDS.patient, clinic_id: IDS.clinic, patient_name: 'Ada Example', user_id: SUBJECTS.clinician },
      }),
    ]);
    expect(toasts).toEqual([
      expect.stringMatching(/^The server refused a scan kept on this computer \(Ada Example's session, scan taken at .+\); it was set aside in that session: /),
    ]);
    // The page keeps it from now on, its tag with it.
    await until(() => expect(JSON.parse(files.get(scan.scan_id)!)).toEqual(scan));
    expect(describeUnsentScanWork(slice(), { kept: { onDisk: new Set([scan.scan_id]), tagsOnDisk: new Set() } })).toBe(
      'This session has 1 scan set aside by the server and not saved. The scan the server refused (Ada Example) is not uploaded after the next sign-in: the server refuses it again. Download or retry it before closing.',
    );
    // Sent again and taken: its tag joins the queue, under the scan's own session.
    store.dispatch(A.retryRefusedScan(scan.scan_id));
    store.dispatch(A.setScanUploaded(scan.scan_id));
    expect(slice().unuploaded_tags).toEqual([{ ...tag, scan_id: scan.scan_id, session_id: otherSession, clinic_id: IDS.clinic }]);
    stop();
  });
});

/** Waits until `check` passes, giving the folder's answers their turns. */
const until = (check: () => void) => vi.waitFor(check, { timeout: 2000, interval: 5 });

describe('what the page claims of its kept scans', () => {
  const FULL = 'No space left on device';
  // failures: how many keeps of the scan fail before one succeeds.
  it.each([
    { name: 'a disk that writes', failures: 0 },
    { name: 'an I/O error on the first write', failures: 1 },
    { name: 'a full disk freed after three tries', failures: 3 },
  ])('$name: saved on this computer only once the shell says so, tried again until then', async ({ failures }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store, slice } = sessionStore();
    const files = new Map<string, string>();
    let tries = 0;
    const folder: KeptScansFolder = {
      keep: async (scan) => {
        if (tries++ < failures) throw FULL;
        files.set(scan.scan_id, JSON.stringify(scan));
      },
      forget: async (file) => void files.delete(file),
      list: async () => ({ records: [], set_aside: [] }),
    };
    const status = new KeptScansStatus();
    const stop = keepUnsentScans(store, folder, { userId: () => SUBJECTS.clinician, status, retryMs: 20 });
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    const [scan] = slice().unuploaded_scan_refs;
    const question = () => describeUnsentScanWork(slice(), { kept: status.get() });

    if (failures > 0) {
      await until(() => expect(status.get().notSaved).toEqual(new Set([scan.scan_id])));
      expect(files.size).toBe(0);
      expect(keptScansStatusLines(status.get()).map((line) => line.text)).toEqual([
        '1 scan could not be saved on this computer and exists only in this window until uploaded. Saving is tried again; keep Quorvane open.',
      ]);
      expect(question()).toBe(
        'This session has 1 scan waiting for the server. The scan waiting for the server could not be saved on this computer and is lost if you close now.',
      );
    }
    await until(() => expect(status.get().onDisk).toEqual(new Set([scan.scan_id])));
    expect(tries).toBe(failures + 1);
    expect(status.get().notSaved.size).toBe(0);
    expect(keptScansStatusLines(status.get())).toEqual([]);
    expect(question()).toBe(
      'This session has 1 scan waiting for the server. The scan waiting for the server is saved on this computer and uploaded after you next sign in.',
    );
    stop();
  });

  it('claims nothing while a keep has not answered, and names the scans of two that are not on disk', async () => {
    const { store, slice } = sessionStore();
    const status = new KeptScansStatus();
    const answers: (() => void)[] = [];
    const folder: KeptScansFolder = {
      keep: () => new Promise<void>((resolve) => answers.push(resolve)),
      forget: async () => undefined,
      list: async () => ({ records: [], set_aside: [] }),
    };
    const stop = keepUnsentScans(store, folder, { status });
    for (let i = 0; i < 3; i++) store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: i })));
    await settle();
    expect(describeUnsentScanWork(slice(), { kept: status.get() })).toBe(
      'This session has 3 scans waiting for the server. The 3 scans waiting for the server could not be saved on this computer and are lost if you close now.',
    );
    answers[0]();
    await until(() => expect(status.get().onDisk.size).toBe(1));
    expect(describeUnsentScanWork(slice(), { kept: status.get() })).toBe(
      'This session has 3 scans waiting for the server. 1 of the scans waiting for the server is saved on this computer and uploaded after you next sign in; 2 scans could not be saved and are lost if you close now.',
    );
    stop();
  });

  it('keeps a tag given while the server is away with its scan, also one whose scan is already on the server', async () => {
    const { store, slice } = sessionStore();
    store.dispatch(A.setAssessmentDetails({ ...ASSESSMENT, assessment_id: IDS.assessment }));
    const { folder, files } = memoryFolder();
    const status = new KeptScansStatus();
    const stop = keepUnsentScans(store, folder, { userId: () => SUBJECTS.clinician, status });
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 1 })));
    store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: 2 })));
    const [onServer, waiting] = slice().unuploaded_scan_refs.map((ref) => ref.scan_id);
    store.dispatch(A.setScanUploaded(onServer));
    store.dispatch(A.addTagToScan({ scan_id: onServer, tag: 'Resting' }));
    store.dispatch(A.addTagToScan({ scan_id: waiting, tag: 'Resting' }));
    await until(() => expect(status.get().tagsOnDisk.size).toBe(2));
    const [tagOnServerScan, tagOfWaiting] = slice().unuploaded_tags;
    const record = (scan_id: string) => JSON.parse(files.get(scan_id)!) as KeptScan;
    expect(record(onServer)).not.toHaveProperty('data');
    expect(record(onServer).tags).toEqual([expect.objectContaining({ scan_tag_ref_id: tagOnServerScan.scan_tag_ref_id, tag_name: 'Resting' })]);
    expect(record(waiting).data).toEqual(slice().unuploaded_scan_matrices[0]);
    expect(record(waiting).tags).toEqual([expect.objectContaining({ scan_tag_ref_id: tagOfWaiting.scan_tag_ref_id })]);
    expect(describeUnsentScanWork(slice(), { kept: status.get() })).toBe(
      'This session has 1 scan waiting for the server and 2 tags waiting for the server. The scan waiting for the server is saved on this computer and uploaded after you next sign in. The tags are saved with their scans.',
    );
    // Once the tag is on the server its scan's record goes; the waiting scan's record loses the tag.
    store.dispatch(A.setTagUploaded(tagOnServerScan.scan_tag_ref_id!));
    store.dispatch(A.discardAcceptedTag(tagOfWaiting.scan_tag_ref_id!));
    await until(() => expect([...files.keys()]).toEqual([waiting]));
    await until(() => expect(record(waiting)).not.toHaveProperty('tags'));
    stop();
  });
});
