// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { IDS, SUBJECTS, WORLD, startTestApi, type TestApi } from '@quorvane/api-service';
import { authScopes } from '@quorvane/trpc-client';
import { standInClient } from '../../test/standInClient';
import { FakeNativeBridge } from '../../test/fakeNativeBridge';
import { makeStore } from '../../store/makeStore';
import { SCAN_SESSION_MANAGER_SLICE_NAME, scanSessionActions as A } from './scanSessionManagerSlice';
import { startSessionControlLoops, stopSessionControlLoops } from './sessionControlLoops';
import { makeSerializedMatrix } from './testing/fixtures';

// The loops against the real local API server: a scan taken through the fake
// shell is uploaded under its session, then tagged, and both are on the server.
describe('session loops against the local API server', () => {
  let api: TestApi;
  let token: string;

  beforeAll(async () => {
    api = await startTestApi();
    await api.seed(WORLD);
    token = await api.mint({ sub: SUBJECTS.clinician, scope: authScopes.join(' ') });
  });
  afterAll(() => api?.close());

  it('uploads a scan and its tag through the loops', { timeout: 30_000 }, async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { client, session, trpc } = standInClient(api.trpcUrl, token);

    const store = makeStore();
    const slice = () => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
    store.dispatch(A.setClinicID(IDS.clinic));
    store.dispatch(A.setPatientID(IDS.patient));
    store.dispatch(A.setSessionID(IDS.session));
    const assessment = WORLD.assessments!.find((a) => a.assessment_id === IDS.assessment)!;
    store.dispatch(A.setAssessmentDetails(assessment as never));

    // One scan: the user pauses live scanning while it runs.
    const bridge = new FakeNativeBridge().handle('run_kestrin_usb_test', () => {
      store.dispatch(A.setShouldStartNewScans(false));
      return JSON.stringify(makeSerializedMatrix());
    });
    const restore = bridge.install();
    const toasts: string[] = [];
    const timers = startSessionControlLoops({
      store,
      trpc,
      auth: session,
      createToast: (toast) => toasts.push(toast.message),
      errorLog: new Map(),
      session_id: IDS.session,
      patient_id: IDS.patient,
      clinic_id: IDS.clinic,
      control_loop_interval: 40,
      scan_upload_loop_interval: 40,
      tag_upload_loop_interval: 40,
    });
    try {
      store.dispatch(A.setShouldStartNewScans(true));
      await vi.waitFor(() => expect(slice().uploaded_scan_refs).toHaveLength(1), { timeout: 10_000 });
      const scan_id = slice().uploaded_scan_refs[0].scan_id;

      store.dispatch(A.addTagToScan({ scan_id, tag: 'Resting' }));
      await vi.waitFor(() => expect(slice().uploaded_scan_refs[0].tags).toEqual(['Resting']), { timeout: 10_000 });
      expect(slice().unuploaded_tags).toEqual([]);
      expect(toasts).toEqual([]);
      expect(bridge.invocations).toHaveLength(1);

      // A tag the server refuses for good (not the session's assessment) is set aside with the server's reason.
      const global = WORLD.assessments!.find((a) => a.assessment_id === IDS.globalAssessment)!;
      store.dispatch(A.setAssessmentDetails({ ...global, tags: [{ name: 'Resting' }] } as never));
      store.dispatch(A.addTagToScan({ scan_id, tag: 'Resting' }));
      await vi.waitFor(() => expect(slice().refused_tags).toHaveLength(1), { timeout: 10_000 });
      expect(slice().refused_tags[0].refusal.reason).toBe(
        `Assessment ${IDS.globalAssessment} is not the assessment of session ${IDS.session}`,
      );
      expect(slice().unuploaded_tags).toEqual([]);
      expect(toasts).toEqual([
        `The server refused a tag; it was set aside: Assessment ${IDS.globalAssessment} is not the assessment of session ${IDS.session}`,
      ]);

      const stored = (await client.client.scans.query.query({ type: 'exact', scan_id })) as { session_id?: string; data: unknown }[];
      expect(stored).toHaveLength(1);
      // Filed under the time the scan finished here, not its upload time nor the device's sample clock.
      expect(stored[0]).toMatchObject({
        session_id: IDS.session,
        patient_id: IDS.patient,
        clinic_id: IDS.clinic,
        measurement_time: slice().uploaded_scan_refs[0].scan_finish_time,
      });
      expect(stored[0].data).toEqual(slice().uploaded_scan_matrices[0]);
      const tags = (await client.client.scan_tags.list_tags.query({ session_id: IDS.session })) as { scan_id: string; tag_name: string }[];
      expect(tags.filter((tag) => tag.scan_id === scan_id).map((tag) => tag.tag_name)).toEqual(['Resting']);
    } finally {
      stopSessionControlLoops(timers);
      restore();
    }
  });
});
