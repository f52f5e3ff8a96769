import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scanSessionActions as A } from './scanSessionManagerSlice';
import { ASSESSMENT, SESSION_A, SESSION_B, makeSerializedMatrix } from './testing/fixtures';
import { createLoopHarness, type LoopHarness } from './testing/loopHarness';
import { sessionOutagesFor } from './sessionOutages';

const CONTROL = 1250;
const UPLOAD = 2000;

let h: LoopHarness;
beforeEach(() => {
  vi.useFakeTimers({ now: 1_750_000_000_000 });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  h?.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function liveScanning(harness: LoopHarness) {
  harness.store.dispatch(A.setShouldStartNewScans(true));
  harness.start();
}

describe('control loop', () => {
  it('starts one scan at a time: a scan lasting three ticks is invoked exactly once', async () => {
    h = createLoopHarness();
    h.scanAnswers(() => makeSerializedMatrix(), 3 * CONTROL + 100);
    liveScanning(h);

    await vi.advanceTimersByTimeAsync(CONTROL);
    expect(h.scanInvocations()).toBe(1);
    expect(h.slice().running_status.running).toBe(true);

    await vi.advanceTimersByTimeAsync(3 * CONTROL);
    expect(h.scanInvocations()).toBe(1);

    await vi.advanceTimersByTimeAsync(100);
    expect(h.slice().running_status.running).toBe(false);
    expect(h.slice().unuploaded_scan_refs).toHaveLength(1);
    expect(h.slice().unuploaded_scan_refs[0].taken_for).toEqual(SESSION_A);

    // Live scanning stays on: the next tick starts the next scan.
    await vi.advanceTimersByTimeAsync(CONTROL);
    expect(h.scanInvocations()).toBe(2);
  });

  it('treats an answer given as JSON text like one given as an object', async () => {
    h = createLoopHarness();
    const matrix = makeSerializedMatrix();
    let asText = true;
    h.scanAnswers(() => ((asText = !asText) ? matrix : JSON.stringify(matrix)));
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(2 * CONTROL);
    expect(h.scanInvocations()).toBe(2);
    expect(h.allScanMatrices()).toEqual([matrix, matrix]);
    expect(h.toasts).toEqual([]);
  });

  it('clears a view-only session’s start flag and starts nothing', async () => {
    h = createLoopHarness();
    h.scanAnswers(() => makeSerializedMatrix());
    h.store.dispatch(A.setViewOnly(true));
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(3 * CONTROL);
    expect(h.slice().start_new_scans).toBe(false);
    expect(h.scanInvocations()).toBe(0);
  });

  it('lets a running scan finish and queue when live scanning is switched off, then starts no more', async () => {
    h = createLoopHarness();
    h.scanAnswers(() => makeSerializedMatrix(), 2 * CONTROL);
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(CONTROL);
    h.store.dispatch(A.setShouldStartNewScans(false));
    await vi.advanceTimersByTimeAsync(5 * CONTROL);
    expect(h.scanInvocations()).toBe(1);
    expect(h.allScanMatrices()).toHaveLength(1);
  });

  describe('a failed scan clears the running mark, keeps scanning on and shows the mapped message', () => {
    it.each([
      // answer, shown, toasts after two failed ticks (a device still missing is told once)
      ['Failed to find connected Kestrin USB device!', 'Failed to find connected Kestrin USB device!', 1],
      ['Scan failed: USB Device not found', 'USB device not found. Is your Quorvane device plugged in and turned on?', 1],
      ['DeviceNotFound', 'USB device not found. Is your Quorvane device plugged in and turned on?', 1],
      ['Scan failed: USB access denied', 'Permission denied to access USB device', 2],
      ['Permission Denied by the system', 'Permission denied to access USB device', 2],
      ['Scan thread failed!', 'Scan thread failed!', 2],
      ['Scan failed: Failed to read voltage', 'Scan failed: Failed to read voltage', 2],
    ])('%s', async (answer, shown, afterTwo) => {
      h = createLoopHarness();
      h.scanFails(answer);
      liveScanning(h);
      await vi.advanceTimersByTimeAsync(CONTROL);
      expect(h.slice().running_status.running).toBe(false);
      expect(h.slice().start_new_scans).toBe(true);
      expect(h.toasts).toEqual([{ message: shown, variant: 'failure', duration: 2500 }]);

      // Every tick tries again; a failure of a found device is shown each time, a device still missing only once.
      await vi.advanceTimersByTimeAsync(CONTROL);
      expect(h.scanInvocations()).toBe(2);
      expect(h.toasts).toHaveLength(afterTwo);
    });
  });

  it('tells a missing device once, keeps it in the status until a scan reaches it, and tells it again when it goes missing again', async () => {
    h = createLoopHarness();
    const outages = sessionOutagesFor(h.store);
    const answers = ['missing', 'missing', 'missing', 'scan', 'missing', 'Scan failed: Failed to connect electrode pairs', 'missing'];
    let at = 0;
    h.bridge.handle('run_kestrin_usb_test', () => {
      const answer = answers[at++] ?? 'scan';
      if (answer === 'scan') return Promise.resolve(makeSerializedMatrix());
      return Promise.reject(answer === 'missing' ? 'Failed to find connected Kestrin USB device!' : answer);
    });
    liveScanning(h);
    const seen: boolean[] = [];
    for (let tick = 0; tick < answers.length; tick++) {
      await vi.advanceTimersByTimeAsync(CONTROL);
      seen.push(outages.get().deviceMissing);
    }
    expect(seen).toEqual([true, true, true, false, true, false, true]);
    expect(h.toasts.map((t) => t.message)).toEqual([
      'Failed to find connected Kestrin USB device!',
      'Failed to find connected Kestrin USB device!',
      'Scan failed: Failed to connect electrode pairs',
      'Failed to find connected Kestrin USB device!',
    ]);
    // Every failure is still in the workspace's error log.
    expect(h.errorLog.size).toBe(6);
  });

  it('keeps the first "Unknown Error" of a workspace silent and shows every later failure', async () => {
    h = createLoopHarness();
    h.scanFails('Unknown Error: device hiccup');
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(CONTROL);
    expect(h.toasts).toEqual([]);
    expect([...h.errorLog.values()]).toEqual(['Unknown Error: device hiccup']);
    await vi.advanceTimersByTimeAsync(CONTROL);
    expect(h.toasts.map((t) => t.message)).toEqual(['Unknown Error: device hiccup']);
  });

  it('shows the fallback for an answer that is neither text nor error, even as the first failure', async () => {
    h = createLoopHarness();
    h.scanFails({ code: 3 });
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(CONTROL);
    expect(h.toasts.map((t) => t.message)).toEqual(['Unknown error while taking Quorvane USB hardware scan']);
  });

  it('refuses a matrix whose timestamps fall within a pair', async () => {
    h = createLoopHarness();
    const matrix = makeSerializedMatrix();
    matrix.matrix[0][0][1].timestamp_ms = matrix.matrix[0][0][0].timestamp_ms;
    h.scanAnswers(() => matrix);
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(CONTROL);
    const prefix = 'Failed to parse data matrix measurement: ';
    expect(h.toasts[0].message.startsWith(prefix + prefix)).toBe(true);
    expect(h.toasts[0].message).toContain('Timestamps are not monotonically increasing within each lead pair');
    expect(h.slice().unuploaded_scan_refs).toEqual([]);
    expect(h.slice().running_status.running).toBe(false);
  });

  it('files a scan that ends after another session was loaded under the session it was taken in', async () => {
    h = createLoopHarness();
    h.scanAnswers(() => makeSerializedMatrix(), 3000);
    liveScanning(h);
    await vi.advanceTimersByTimeAsync(CONTROL);
    h.stopTimers();

    // The user leaves the workspace and opens another session while the scan runs.
    h.loadSession(SESSION_B);
    h.start(SESSION_B);
    await vi.advanceTimersByTimeAsync(3000);
    expect(h.slice().unuploaded_scan_refs[0].taken_for).toEqual(SESSION_A);

    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(1);
    expect(h.upload.mock.calls[0][0]).toMatchObject(SESSION_A);
    expect(h.slice().unuploaded_scan_refs).toEqual([]);
    expect(h.slice().uploaded_scan_refs).toEqual([]);
    expect(h.toasts).toEqual([]);
  });
});

describe('scan upload loop', () => {
  function queue(harness: LoopHarness, n: number) {
    for (let i = 0; i < n; i++) harness.store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: i })));
    return harness.slice().unuploaded_scan_refs.map((ref) => ref.scan_id);
  }

  it('uploads the oldest queued scan under its ids and moves it to the uploaded list', async () => {
    h = createLoopHarness();
    const [first, second] = queue(h, 2);
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.trpc.setAuth).toHaveBeenCalledWith({ isAuthenticated: true });
    expect(h.upload).toHaveBeenCalledTimes(1);
    expect(h.upload.mock.calls[0][0]).toEqual({
      data: h.slice().uploaded_scan_matrices[0],
      scan_id: first,
      measurement_time: h.slice().uploaded_scan_refs[0].scan_finish_time,
      ...SESSION_A,
    });
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([first]);
    expect(h.slice().unuploaded_scan_refs.map((r) => r.scan_id)).toEqual([second]);
  });

  it.each(['Scan already exists', 'SCAN ALREADY EXISTS', 'conflict: Already Exists'])(
    'counts the answer "%s" as uploaded',
    async (message) => {
      h = createLoopHarness();
      const [first] = queue(h, 1);
      h.upload.mockRejectedValueOnce(new Error(message));
      h.start();
      await vi.advanceTimersByTimeAsync(UPLOAD);
      expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([first]);
      expect(h.toasts).toEqual([]);
    },
  );

  it('keeps a failed scan first in the queue, later scans behind it, and retries on the next tick', async () => {
    h = createLoopHarness();
    const [first, second] = queue(h, 2);
    h.upload.mockRejectedValueOnce(new Error('Internal server error'));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.toasts).toEqual([{ message: 'An error occurred in the scan session upload loop', variant: 'failure' }]);
    expect(h.slice().unuploaded_scan_refs.map((r) => r.scan_id)).toEqual([first, second]);

    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.upload.mock.calls.map(([input]) => input.scan_id)).toEqual([first, first]);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([first, second]);
  });

  it('sends nothing again while a slow upload is still on its way', async () => {
    h = createLoopHarness();
    const [first] = queue(h, 1);
    h.upload.mockImplementationOnce(() => new Promise((resolve) => setTimeout(() => resolve({}), 5 * UPLOAD + 500)));
    h.start();
    await vi.advanceTimersByTimeAsync(6 * UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(1);
    expect(h.slice().uploaded_scan_refs).toEqual([]);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(1);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([first]);
    expect(h.toasts).toEqual([]);
  });

  it('waits for an upload that an earlier set of timers started when the workspace is redrawn', async () => {
    h = createLoopHarness();
    queue(h, 1);
    h.upload.mockImplementationOnce(() => new Promise((resolve) => setTimeout(() => resolve({}), 3 * UPLOAD)));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    h.start(); // redrawn: all three timers restart
    await vi.advanceTimersByTimeAsync(2 * UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.slice().uploaded_scan_refs).toHaveLength(1);
    expect(h.toasts).toEqual([]);
  });

  it('does not upload while the workspace lacks one of its ids, and tells nobody', async () => {
    h = createLoopHarness({ session_id: SESSION_A.session_id, patient_id: SESSION_A.patient_id });
    queue(h, 1);
    h.start();
    await vi.advanceTimersByTimeAsync(3 * UPLOAD);
    expect(h.upload).not.toHaveBeenCalled();
    expect(h.toasts).toEqual([]);
  });

  it('tells an outage of the server once, keeps it in the status while every tick fails, and ends it with the first answer', async () => {
    h = createLoopHarness();
    const outages = sessionOutagesFor(h.store);
    const [first, second] = queue(h, 2);
    h.upload.mockRejectedValue(new TypeError('Failed to fetch'));
    h.store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    h.store.dispatch(A.addTagToScan({ scan_id: first, tag: 'Resting' }));
    h.tagScan.mockRejectedValue(new TypeError('Failed to fetch'));
    h.start();
    await vi.advanceTimersByTimeAsync(5 * UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(5);
    expect(outages.get().serverAway).toBe(true);
    // Each loop tells the outage once, in its own words.
    expect(h.toasts.map((t) => t.message).sort()).toEqual(['An error occurred in the scan session upload loop', 'Failed to upload tag']);

    h.upload.mockImplementation(async (input) => ({ scan_id: input.scan_id, uploaded_at: Date.now() }));
    h.tagScan.mockImplementation(async () => ({}));
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(outages.get().serverAway).toBe(false);
    await vi.advanceTimersByTimeAsync(2 * UPLOAD);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([first, second]);

    // A second outage is a new one, told again.
    queue(h, 1);
    h.upload.mockRejectedValue(new TypeError('Failed to fetch'));
    await vi.advanceTimersByTimeAsync(3 * UPLOAD);
    expect(h.toasts.map((t) => t.message).filter((m) => m.startsWith('An error'))).toEqual([
      'An error occurred in the scan session upload loop',
      'An error occurred in the scan session upload loop',
    ]);
  });

  it('reports an API client that is not ready through the loop toast', async () => {
    h = createLoopHarness();
    queue(h, 1);
    h.trpc.initialized = false;
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.toasts.map((t) => t.message)).toEqual(['An error occurred in the scan session upload loop']);
    expect(console.error).toHaveBeenCalledWith(
      'An error occurred in the scan session upload loop',
      new Error("tRPC not initialized; can't upload scan"),
    );
  });
});

/** An answer of the API server: a tRPC error carries its code under `data`. */
const serverAnswer = (message: string, code?: string) => Object.assign(new Error(message), code ? { data: { code } } : {});

describe('scan upload loop, refused and lost answers', () => {
  function queue(harness: LoopHarness) {
    harness.store.dispatch(A.saveCompletedScan(makeSerializedMatrix()));
    return harness.slice().unuploaded_scan_refs.at(-1)!.scan_id;
  }

  it('sets aside a scan of an earlier session the server refuses for good, tells once, and uploads the open session', async () => {
    h = createLoopHarness();
    const earlier = queue(h);
    h.loadSession(SESSION_B);
    const open = queue(h);
    h.upload.mockImplementation(async (input) => {
      if (input.scan_id === earlier) throw serverAnswer('Patient does not belong to this clinic', 'FORBIDDEN');
      return {};
    });
    h.start(SESSION_B);
    await vi.advanceTimersByTimeAsync(4 * UPLOAD);

    expect(h.upload.mock.calls.map(([input]) => input.scan_id)).toEqual([earlier, open]);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([open]);
    expect(h.slice().unuploaded_scan_refs).toEqual([]);
    expect(h.slice().refused_scan_refs).toMatchObject([
      { scan_id: earlier, taken_for: SESSION_A, refusal: { reason: 'Patient does not belong to this clinic' } },
    ]);
    expect(h.slice().refused_scan_matrices).toHaveLength(1);
    expect(h.toasts).toEqual([
      { message: 'The server refused a scan; it was set aside: Patient does not belong to this clinic', variant: 'failure' },
    ]);
  });

  it.each([
    ['BAD_REQUEST', 'refused'],
    ['NOT_FOUND', 'refused'],
    ['CONFLICT', 'refused'],
    ['INTERNAL_SERVER_ERROR', 'retried'],
    ['UNAUTHORIZED', 'retried'],
    ['TOO_MANY_REQUESTS', 'retried'],
    [undefined, 'retried'],
  ])('an answer with the code %s is %s', async (code, outcome) => {
    h = createLoopHarness();
    const scan_id = queue(h);
    h.upload.mockRejectedValueOnce(serverAnswer('No', code));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.slice().refused_scan_refs.map((r) => r.scan_id)).toEqual(outcome === 'refused' ? [scan_id] : []);
    expect(h.slice().unuploaded_scan_refs.map((r) => r.scan_id)).toEqual(outcome === 'refused' ? [] : [scan_id]);
  });

  it('gives up on an upload that never answers, then sends the scan again', async () => {
    h = createLoopHarness();
    const scan_id = queue(h);
    h.upload.mockImplementationOnce(() => new Promise(() => {}));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD + 30_000);
    expect(h.toasts.map((t) => t.message)).toEqual(['An error occurred in the scan session upload loop']);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.upload).toHaveBeenCalledTimes(2);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([scan_id]);
  });

  it('lists a re-sent scan once when the session read back from the server already holds it', async () => {
    h = createLoopHarness();
    const scan_id = queue(h);
    // Its first upload reached the server but the answer was lost; the session was read back since.
    h.store.dispatch(
      A.setScans({ scan_refs: [{ scan_id, scan_index: 0, scan_finish_time: 1, uploaded: true }], scan_matrices: [makeSerializedMatrix()] }),
    );
    h.upload.mockRejectedValueOnce(serverAnswer('Scan already exists', 'CONFLICT'));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.slice().uploaded_scan_refs.map((r) => r.scan_id)).toEqual([scan_id]);
    expect(h.slice().uploaded_scan_matrices).toHaveLength(1);
    expect(h.slice().unuploaded_scan_refs).toEqual([]);
    expect(h.toasts).toEqual([]);
  });
});

describe('tag upload loop', () => {
  function uploadedScanWithTag(harness: LoopHarness, tag = 'Baseline') {
    const scan = makeSerializedMatrix();
    harness.store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    harness.store.dispatch(
      A.setScans({ scan_refs: [{ scan_id: 'c3c3c3c3-0000-4000-8000-000000000001', scan_index: 0, scan_finish_time: 1, uploaded: true }], scan_matrices: [scan] }),
    );
    harness.store.dispatch(A.addTagToScan({ scan_id: 'c3c3c3c3-0000-4000-8000-000000000001', tag }));
    return harness.slice().unuploaded_tags[0];
  }

  it('sends the oldest tag without its clinic and, once accepted, puts its name on the scan', async () => {
    h = createLoopHarness();
    const tag = uploadedScanWithTag(h);
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    const { clinic_id: _notSent, ...sent } = tag;
    expect(h.tagScan.mock.calls).toEqual([[sent]]);
    expect(h.slice().unuploaded_tags).toEqual([]);
    expect(h.slice().uploaded_scan_refs[0].tags).toEqual(['Baseline']);
  });

  it('keeps a refused tag queued with a "Failed to upload tag" toast and sends it again next tick', async () => {
    h = createLoopHarness();
    uploadedScanWithTag(h);
    h.tagScan.mockRejectedValueOnce(new Error('Server unavailable'));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.toasts).toEqual([{ message: 'Failed to upload tag', variant: 'failure' }]);
    expect(h.slice().unuploaded_tags).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.tagScan).toHaveBeenCalledTimes(2);
    expect(h.slice().unuploaded_tags).toEqual([]);
  });

  it('sends a tag left from an earlier session once and then drops it', async () => {
    h = createLoopHarness();
    uploadedScanWithTag(h);
    h.loadSession(SESSION_B);
    h.start(SESSION_B);
    await vi.advanceTimersByTimeAsync(4 * UPLOAD);
    expect(h.tagScan).toHaveBeenCalledTimes(1);
    expect(h.tagScan.mock.calls[0][0].session_id).toBe(SESSION_A.session_id);
    expect(h.slice().unuploaded_tags).toEqual([]);
    expect(h.toasts).toEqual([]);
  });

  it('sets aside a tag the server refuses for good, tells once, and sends the next one', async () => {
    h = createLoopHarness();
    const refused = uploadedScanWithTag(h, 'Baseline');
    h.store.dispatch(A.addTagToScan({ scan_id: refused.scan_id!, tag: 'After treatment' }));
    h.tagScan.mockRejectedValueOnce(serverAnswer('Assessment belongs to another clinic', 'FORBIDDEN'));
    h.start();
    await vi.advanceTimersByTimeAsync(3 * UPLOAD);
    expect(h.tagScan.mock.calls.map(([input]) => input.tag_name)).toEqual(['Baseline', 'After treatment']);
    expect(h.slice().unuploaded_tags).toEqual([]);
    expect(h.slice().refused_tags).toMatchObject([{ ...refused, refusal: { reason: 'Assessment belongs to another clinic' } }]);
    expect(h.slice().uploaded_scan_refs[0].tags).toEqual(['After treatment']);
    expect(h.toasts).toEqual([
      { message: 'The server refused a tag; it was set aside: Assessment belongs to another clinic', variant: 'failure' },
    ]);
  });

  it('gives up on a tag upload that never answers, then sends the tag again', async () => {
    h = createLoopHarness();
    uploadedScanWithTag(h);
    h.tagScan.mockImplementationOnce(() => new Promise(() => {}));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD + 30_000);
    expect(h.toasts.map((t) => t.message)).toEqual(['Failed to upload tag']);
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.tagScan).toHaveBeenCalledTimes(2);
    expect(h.slice().uploaded_scan_refs[0].tags).toEqual(['Baseline']);
  });

  it('has at most one tag upload in flight', async () => {
    h = createLoopHarness();
    uploadedScanWithTag(h);
    h.tagScan.mockImplementationOnce(() => new Promise((resolve) => setTimeout(() => resolve({}), 3 * UPLOAD + 1)));
    h.start();
    await vi.advanceTimersByTimeAsync(5 * UPLOAD);
    expect(h.tagScan).toHaveBeenCalledTimes(1);
    expect(h.toasts).toEqual([]);
  });

  it('shows the loop toast for a tag missing its data', async () => {
    h = createLoopHarness();
    h.store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    h.store.dispatch(A.addTagToScan({ scan_id: '', tag: 'Baseline' }));
    h.start();
    await vi.advanceTimersByTimeAsync(UPLOAD);
    expect(h.tagScan).not.toHaveBeenCalled();
    expect(h.toasts.map((t) => t.message)).toEqual(['An error occurred in the scan session tag upload loop']);
    expect(h.slice().unuploaded_tags).toHaveLength(1);
  });
});
