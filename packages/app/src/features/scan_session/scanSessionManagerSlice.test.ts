import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeStore, type QuorvaneAppReduxStore } from '../../store/makeStore';
import {
  MAX_SCAN_SESSION_TIME_LENGTH,
  SCAN_SESSION_MANAGER_SLICE_NAME,
  createInitialScanSessionManagerState,
  scanSessionActions as A,
  scanSessionManagerSliceReducer,
  type ScanSessionManagerState,
} from './scanSessionManagerSlice';
import { ASSESSMENT, SESSION_A, SESSION_B, makeSerializedMatrix } from './testing/fixtures';

const TAB_1 = { tab_id: 'a1a1a1a1-0000-4000-8000-000000000001', tab_name: 'One', layout: { tiles: [{ tile_id: 'b1b1b1b1-0000-4000-8000-000000000001', component_id: 'SELECT_COMPONENT', component_options: {} }], mosaic_layout: 'b1b1b1b1-0000-4000-8000-000000000001' } };
const TAB_2 = { tab_id: 'a1a1a1a1-0000-4000-8000-000000000002', tab_name: 'Two', layout: { tiles: [{ tile_id: 'b1b1b1b1-0000-4000-8000-000000000002', component_id: 'SESSION_NOTES', component_options: {} }], mosaic_layout: 'b1b1b1b1-0000-4000-8000-000000000002' } };
const TAB_3 = { ...TAB_2, tab_id: 'a1a1a1a1-0000-4000-8000-000000000003', tab_name: 'Three' };
const TAB_4 = { ...TAB_2, tab_id: 'a1a1a1a1-0000-4000-8000-000000000004', tab_name: 'Four' };
type Tab = typeof TAB_1;

let store: QuorvaneAppReduxStore;
const slice = (): ScanSessionManagerState => store.getState()[SCAN_SESSION_MANAGER_SLICE_NAME];
// The actions' runtime checks are for callers that break the types (plain JS, bad data).
const dispatchAny = (action: unknown) => store.dispatch(action as never);

function openSession(ids: typeof SESSION_A = SESSION_A) {
  store.dispatch(A.setSessionID(ids.session_id));
  store.dispatch(A.setPatientID(ids.patient_id));
  store.dispatch(A.setClinicID(ids.clinic_id));
}

function queueScans(n: number) {
  for (let i = 0; i < n; i++) store.dispatch(A.saveCompletedScan(makeSerializedMatrix({ value: i })));
  return slice().unuploaded_scan_refs.map((ref) => ref.scan_id);
}

function withUploadedScans(n: number) {
  openSession();
  for (const id of queueScans(n)) store.dispatch(A.setScanUploaded(id));
  return slice().uploaded_scan_refs.map((ref) => ref.scan_id);
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_750_000_000_000 });
  store = makeStore();
});
afterEach(() => vi.useRealTimers());

describe('initial state', () => {
  it('starts idle with the three loop intervals and the start time as running timestamp', () => {
    expect(slice()).toMatchObject({
      running_status: { running: false, timestamp: 1_750_000_000_000 },
      start_new_scans: false,
      view_session_only: false,
      control_loop_interval: 1250,
      scan_upload_loop_interval: 2000,
      tag_upload_loop_interval: 2000,
      session_tab_profiles: [],
      active_session_tab_profile: null,
      selected_scan: null,
    });
    expect(MAX_SCAN_SESSION_TIME_LENGTH).toBe(16_200_000);
  });
});

describe('a failing action leaves the state exactly as it was', () => {
  // Each case sets up a state, then dispatches an action that must fail with the message.
  const cases: { name: string; setup?: () => void; action: () => unknown; message: string }[] = [
    { name: 'setShouldStartNewScans non-boolean', action: () => A.setShouldStartNewScans('yes' as never), message: 'Invalid start new scans value' },
    { name: 'saveCompletedScan without matrix', action: () => A.saveCompletedScan(undefined as never), message: 'Invalid scan DataMatrix' },
    { name: 'setViewOnly non-boolean', action: () => A.setViewOnly(1 as never), message: 'Invalid view only value' },
    { name: 'selectScanByIndex text', action: () => A.selectScanByIndex('0' as never), message: 'Invalid scan index' },
    { name: 'selectScanByIndex negative', setup: () => withUploadedScans(2), action: () => A.selectScanByIndex(-1), message: 'Invalid scan index' },
    { name: 'selectScanByIndex = number of uploaded scans', setup: () => withUploadedScans(2), action: () => A.selectScanByIndex(2), message: 'Invalid scan index' },
    { name: 'selectScanByIndex fractional', setup: () => withUploadedScans(2), action: () => A.selectScanByIndex(0.5), message: 'Invalid scan index' },
    { name: 'selectScanByIndex NaN', setup: () => withUploadedScans(2), action: () => A.selectScanByIndex(NaN), message: 'Invalid scan index' },
    { name: 'setSessionID non-text', action: () => A.setSessionID(5 as never), message: 'Invalid session ID' },
    { name: 'setPatientID non-text', action: () => A.setPatientID(null as never), message: 'Invalid patient ID' },
    { name: 'setClinicID non-text', action: () => A.setClinicID({} as never), message: 'Invalid clinic ID' },
    { name: 'setRunning non-boolean', action: () => A.setRunning('true' as never), message: 'Invalid running state' },
    { name: 'setScanUploaded non-text', action: () => A.setScanUploaded(7 as never), message: 'Invalid scan UUID' },
    { name: 'setScanUploaded unknown scan', setup: () => queueScans(1), action: () => A.setScanUploaded('nope'), message: 'Scan with UUID nope not found in unuploaded scans list' },
    { name: 'setScans unequal lists', action: () => A.setScans({ scan_refs: [], scan_matrices: [makeSerializedMatrix()] }), message: 'Scan references and matrices out of sync' },
    { name: 'setAssessmentDetails invalid', action: () => A.setAssessmentDetails({ ...ASSESSMENT, title: 'x' }), message: 'Invalid assessment details' },
    { name: 'addTagToScan non-text scan', setup: () => store.dispatch(A.setAssessmentDetails(ASSESSMENT)), action: () => A.addTagToScan({ scan_id: 1 as never, tag: 'Baseline' }), message: 'Invalid scan UUID' },
    { name: 'addTagToScan non-text tag', setup: () => store.dispatch(A.setAssessmentDetails(ASSESSMENT)), action: () => A.addTagToScan({ scan_id: 's', tag: null as never }), message: 'Invalid tag' },
    { name: 'addTagToScan without assessment', setup: () => openSession(), action: () => A.addTagToScan({ scan_id: 's', tag: 'Baseline' }), message: 'Assessment details not set' },
    { name: 'addTagToScan without session', setup: () => store.dispatch(A.setAssessmentDetails(ASSESSMENT)), action: () => A.addTagToScan({ scan_id: 's', tag: 'Baseline' }), message: 'Session ID not set' },
    {
      name: 'addTagToScan without clinic',
      setup: () => {
        store.dispatch(A.setAssessmentDetails(ASSESSMENT));
        store.dispatch(A.setSessionID(SESSION_A.session_id));
      },
      action: () => A.addTagToScan({ scan_id: 's', tag: 'Baseline' }),
      message: 'Clinic ID not set',
    },
    { name: 'setTagUploaded non-text', action: () => A.setTagUploaded(3 as never), message: 'Invalid scan tag ref ID' },
    { name: 'setTagUploaded unknown tag', action: () => A.setTagUploaded('t'), message: 'Tag with UUID t not found in unuploaded tags list' },
    {
      name: 'setTagUploaded for a scan that is not listed',
      setup: () => {
        openSession();
        store.dispatch(A.setAssessmentDetails(ASSESSMENT));
        store.dispatch(A.addTagToScan({ scan_id: 'gone', tag: 'Baseline' }));
      },
      action: () => A.setTagUploaded(slice().unuploaded_tags[0].scan_tag_ref_id!),
      message: 'Scan with UUID gone not found in uploaded scans list',
    },
    { name: 'setPatientName non-text', action: () => A.setPatientName(12 as never), message: 'Invalid patient name' },
    { name: 'setPatientSex non-text', action: () => A.setPatientSex(false as never), message: 'Invalid patient sex' },
    { name: 'setScanNotes non-text', action: () => A.setScanNotes(42 as never), message: 'Invalid scan session notes' },
    { name: 'setScanSessionTabs non-list', action: () => A.setScanSessionTabs({} as never), message: 'Expected a list of tab profiles, received non-list' },
    { name: 'updateActiveSessionTabProfile number', action: () => A.updateActiveSessionTabProfile(1 as never), message: 'Expected active session tab to be a tab_id or null' },
    { name: 'setSessionTabState without active tab', action: () => A.setSessionTabState({ tab_name: 'x' }), message: 'Active session tab profile is not set' },
    {
      name: 'setSessionTabState with an active id naming no tab',
      setup: () => {
        store.dispatch(A.setScanSessionTabs([TAB_1, TAB_2] as never));
        store.dispatch(A.updateActiveSessionTabProfile(TAB_2.tab_id));
        store.dispatch(A.setScanSessionTabs([TAB_1, TAB_3, TAB_4] as never));
      },
      action: () => A.setSessionTabState({ tab_name: 'x' }),
      message: 'Failed to find current tab profile',
    },
    { name: 'setRenameActiveTabDialogOpen non-boolean', action: () => A.setRenameActiveTabDialogOpen('no' as never), message: 'Expected to receive boolean' },
    { name: 'setUpdateTileComponentSettingsDialogOpen number', action: () => A.setUpdateTileComponentSettingsDialogOpen(4 as never), message: 'Invalid action type to change edit tile settings dialog open state' },
    { name: 'discardAcceptedTag unknown tag', action: () => A.discardAcceptedTag('t'), message: 'Tag with UUID t not found in unuploaded tags list' },
  ];

  it.each(cases)('$name', ({ setup, action, message }) => {
    setup?.();
    const before = store.getState();
    expect(() => dispatchAny(action())).toThrow(message);
    expect(store.getState()).toBe(before);
  });

  describe('lists out of sync (only a broken writer could cause it)', () => {
    const matrix = makeSerializedMatrix();
    const ref = { scan_id: 'r', scan_index: 0, scan_finish_time: 1 };
    const broken = (patch: Partial<ScanSessionManagerState>) => ({ ...createInitialScanSessionManagerState(1), ...patch });
    it.each([
      ['saveCompletedScan', broken({ unuploaded_scan_refs: [ref] }), A.saveCompletedScan(matrix), 'Scan references and matrices out of sync'],
      ['setScanUploaded (queue)', broken({ unuploaded_scan_refs: [ref] }), A.setScanUploaded('r'), 'Unuploaded scan references and matrices out of sync'],
      ['setScanUploaded (uploaded)', broken({ unuploaded_scan_refs: [ref], unuploaded_scan_matrices: [matrix], uploaded_scan_refs: [ref] }), A.setScanUploaded('r'), 'Uploaded scan references and matrices out of sync'],
      ['setTagUploaded', broken({ unuploaded_tags: [{ scan_id: 'r', tag_name: 'T', scan_tag_ref_id: 't' }], uploaded_scan_refs: [ref] }), A.setTagUploaded('t'), 'Uploaded scan references and matrices out of sync'],
    ] as const)('%s fails and changes nothing', (_name, state, action, message) => {
      const frozen = structuredClone(state);
      expect(() => scanSessionManagerSliceReducer(state, action)).toThrow(message);
      expect(state).toEqual(frozen);
    });
  });
});

describe('scans: queue, upload and selection', () => {
  it('queues a scan under a new id with the finish time and the ids of its session', () => {
    openSession();
    const matrix = makeSerializedMatrix();
    store.dispatch(A.saveCompletedScan(matrix));
    expect(slice().unuploaded_scan_refs).toEqual([
      { scan_id: expect.stringMatching(/^[0-9a-f-]{36}$/), scan_index: 0, scan_finish_time: 1_750_000_000_000, taken_for: SESSION_A },
    ]);
    expect(slice().unuploaded_scan_matrices).toEqual([matrix]);
  });

  it('numbers a queued scan by the queue length and an uploaded one by upload order', () => {
    openSession();
    const [first, second] = queueScans(2);
    store.dispatch(A.setScanUploaded(first));
    queueScans(1);
    const third = slice().unuploaded_scan_refs[1].scan_id;
    expect(slice().unuploaded_scan_refs.map((r) => r.scan_index)).toEqual([1, 1]);

    store.dispatch(A.setScanUploaded(third));
    store.dispatch(A.setScanUploaded(second));
    expect(slice().uploaded_scan_refs.map((r) => [r.scan_id, r.scan_index, r.uploaded])).toEqual([
      [first, 0, true],
      [third, 1, true],
      [second, 2, true],
    ]);
    // Each matrix travels with its reference.
    expect(slice().uploaded_scan_matrices.map((m) => m.matrix[0][0][0].sample_value)).toEqual([0, 0, 1]);
    expect(slice().uploaded_scan_refs[0]).not.toHaveProperty('taken_for');
    expect(slice().unuploaded_scan_refs).toEqual([]);
  });

  it('selects whole positions of the uploaded list and clears with null', () => {
    withUploadedScans(3);
    store.dispatch(A.selectScanByIndex(2));
    expect(slice().selected_scan).toBe(2);
    store.dispatch(A.selectScanByIndex(null));
    expect(slice().selected_scan).toBeNull();
  });

  it('replaces the uploaded lists with setScans and leaves the queue alone', () => {
    openSession();
    queueScans(1);
    const ref = { scan_id: 'server', scan_index: 0, scan_finish_time: 5, uploaded: true, tags: ['Baseline'] };
    store.dispatch(A.setScans({ scan_refs: [ref], scan_matrices: [makeSerializedMatrix()] }));
    expect(slice().uploaded_scan_refs).toEqual([ref]);
    expect(slice().unuploaded_scan_refs).toHaveLength(1);
  });
});

describe('running state and progress', () => {
  it.each([true, false])('setRunning(%s) stamps the time and clears the latest progress report', (running) => {
    store.dispatch(A.reportScanProgress({ front_electrode_index: 1, back_electrode_index: 2, sample_index: 3, measurement_value: 4, timestamp_ms: 5 }));
    vi.setSystemTime(1_750_000_001_000);
    store.dispatch(A.setRunning(running));
    expect(slice().running_status).toEqual({ running, timestamp: 1_750_000_001_000 });
    expect(slice()).not.toHaveProperty('latest_scan_progress_report');
  });
});

describe('reset', () => {
  it('clears the session view but keeps ids, running state, intervals, progress and the tag queue', () => {
    withUploadedScans(2);
    store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    store.dispatch(A.addTagToScan({ scan_id: slice().uploaded_scan_refs[0].scan_id, tag: 'Baseline' }));
    store.dispatch(A.setPatientName('Ada'));
    store.dispatch(A.setPatientSex('female'));
    store.dispatch(A.setScanNotes('notes'));
    store.dispatch(A.setShouldStartNewScans(true));
    store.dispatch(A.setViewOnly(true));
    store.dispatch(A.selectScanByIndex(1));
    store.dispatch(A.setScanSessionTabs([TAB_1] as never));
    store.dispatch(A.setRenameActiveTabDialogOpen(true));
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(TAB_1.layout.tiles[0].tile_id));
    store.dispatch(A.setRunning(true));
    store.dispatch(A.reportScanProgress({ front_electrode_index: 0, back_electrode_index: 0, sample_index: 0, measurement_value: 1, timestamp_ms: 1 }));
    const before = slice();

    store.dispatch(A.reset());

    expect(slice()).toEqual({
      ...createInitialScanSessionManagerState(1_750_000_000_000),
      ...SESSION_A,
      patient_sex: 'female',
      running_status: before.running_status,
      latest_scan_progress_report: before.latest_scan_progress_report,
      unuploaded_tags: before.unuploaded_tags,
    });
  });

  it('keeps queued scans of the earlier session, which leave the queue without joining the next session', () => {
    openSession(SESSION_A);
    const [waiting] = queueScans(1);
    store.dispatch(A.reset());
    openSession(SESSION_B);
    expect(slice().unuploaded_scan_refs.map((r) => r.taken_for)).toEqual([SESSION_A]);

    store.dispatch(A.setScanUploaded(waiting));
    expect(slice().unuploaded_scan_refs).toEqual([]);
    expect(slice().uploaded_scan_refs).toEqual([]);
  });

  it('drops a queued scan that was taken with no session open', () => {
    queueScans(1);
    store.dispatch(A.reset());
    expect(slice().unuploaded_scan_refs).toEqual([]);
    expect(slice().unuploaded_scan_matrices).toEqual([]);
  });
});

describe('tags', () => {
  function tagFirstScan(tag = 'Baseline') {
    const scan_id = slice().uploaded_scan_refs[0].scan_id;
    store.dispatch(A.addTagToScan({ scan_id, tag }));
    return slice().unuploaded_tags.at(-1)!;
  }

  beforeEach(() => {
    withUploadedScans(1);
    store.dispatch(A.setAssessmentDetails(ASSESSMENT));
  });

  it('queues exactly the seven fields of a tag', () => {
    const tag = tagFirstScan();
    expect(tag).toEqual({
      scan_id: slice().uploaded_scan_refs[0].scan_id,
      tag_name: 'Baseline',
      scan_tag_ref_id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      session_id: SESSION_A.session_id,
      clinic_id: SESSION_A.clinic_id,
      tag_time: 1_750_000_000_000,
      assessment_id: ASSESSMENT.assessment_id,
    });
  });

  it('marks a tag uploaded: out of the queue and onto its scan, once per name', () => {
    store.dispatch(A.setTagUploaded(tagFirstScan().scan_tag_ref_id!));
    expect(slice().uploaded_scan_refs[0].tags).toEqual(['Baseline']);
    store.dispatch(A.setTagUploaded(tagFirstScan().scan_tag_ref_id!));
    expect(slice().uploaded_scan_refs[0].tags).toEqual(['Baseline']);
    expect(slice().unuploaded_tags).toEqual([]);
  });

  it('discards an accepted tag from the queue without touching the scans', () => {
    const before = slice().uploaded_scan_refs;
    store.dispatch(A.discardAcceptedTag(tagFirstScan().scan_tag_ref_id!));
    expect(slice().unuploaded_tags).toEqual([]);
    expect(slice().uploaded_scan_refs).toBe(before);
  });
});

describe('patient, notes and assessment', () => {
  it('sets and clears patient name, sex and notes; a null notes answer counts as absent', () => {
    store.dispatch(A.setPatientName('Ada'));
    store.dispatch(A.setPatientSex('female'));
    store.dispatch(A.setScanNotes('first visit'));
    expect(slice()).toMatchObject({ patient_name: 'Ada', patient_sex: 'female', session_notes: 'first visit' });
    store.dispatch(A.setPatientName(undefined));
    store.dispatch(A.setPatientSex(undefined));
    store.dispatch(A.setScanNotes(null));
    expect(slice()).not.toHaveProperty('patient_name');
    expect(slice()).not.toHaveProperty('patient_sex');
    expect(slice()).not.toHaveProperty('session_notes');
  });

  it('stores a valid assessment', () => {
    store.dispatch(A.setAssessmentDetails(ASSESSMENT));
    expect(slice().assessment_details).toEqual(ASSESSMENT);
  });
});

describe('tabs and dialogs', () => {
  const tabs = (...list: Tab[]) => A.setScanSessionTabs(list as never);
  const active = () => slice().active_session_tab_profile;

  it.each([
    { name: 'one tab, none active: it becomes active', activeBefore: null, list: [TAB_1], expected: TAB_1.tab_id },
    { name: 'two tabs, none active: none', activeBefore: null, list: [TAB_1, TAB_2], expected: null },
    { name: 'active tab still listed: unchanged', activeBefore: TAB_2.tab_id, list: [TAB_3, TAB_2], expected: TAB_2.tab_id },
    { name: 'active gone, empty list: cleared', activeBefore: TAB_2.tab_id, list: [], expected: null },
    { name: 'active gone, one tab: that tab', activeBefore: TAB_2.tab_id, list: [TAB_3], expected: TAB_3.tab_id },
    { name: 'active gone, three tabs: id kept', activeBefore: TAB_2.tab_id, list: [TAB_1, TAB_3, TAB_4], expected: TAB_2.tab_id },
  ])('setScanSessionTabs settles the active tab: $name', ({ activeBefore, list, expected }) => {
    if (activeBefore) {
      store.dispatch(tabs(TAB_1, TAB_2));
      store.dispatch(A.updateActiveSessionTabProfile(activeBefore));
    }
    store.dispatch(tabs(...list));
    expect(slice().session_tab_profiles).toEqual(list);
    expect(active()).toBe(expected);
  });

  it('updateActiveSessionTabProfile takes only ids of listed tabs', () => {
    store.dispatch(tabs(TAB_1, TAB_2));
    store.dispatch(A.updateActiveSessionTabProfile(TAB_2.tab_id));
    expect(active()).toBe(TAB_2.tab_id);
    store.dispatch(A.updateActiveSessionTabProfile('not-a-tab'));
    expect(active()).toBeNull();
    store.dispatch(A.updateActiveSessionTabProfile(TAB_1.tab_id));
    store.dispatch(A.updateActiveSessionTabProfile(null));
    expect(active()).toBeNull();
  });

  it('setSessionTabState overlays the active tab in its place', () => {
    store.dispatch(tabs(TAB_1, TAB_2));
    store.dispatch(A.updateActiveSessionTabProfile(TAB_2.tab_id));
    store.dispatch(A.setSessionTabState({ tab_name: 'Renamed' }));
    expect(slice().session_tab_profiles).toEqual([TAB_1, { ...TAB_2, tab_name: 'Renamed' }]);
  });

  it('setRenameActiveTabDialogOpen sets the flag', () => {
    store.dispatch(A.setRenameActiveTabDialogOpen(true));
    expect(slice().rename_active_tab_dialog_open).toBe(true);
  });

  it('setUpdateTileComponentSettingsDialogOpen stores only tiles of the active tab', () => {
    const tileOf = (tab: Tab) => tab.layout.tiles[0].tile_id;
    const field = () => slice().edit_tile_component_settings_dialog_open;
    store.dispatch(tabs(TAB_1, TAB_2));
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(tileOf(TAB_1)));
    expect(field()).toBeNull(); // no active tab: nothing changes

    store.dispatch(A.updateActiveSessionTabProfile(TAB_1.tab_id));
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(tileOf(TAB_1)));
    expect(field()).toBe(tileOf(TAB_1));
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(tileOf(TAB_2)));
    expect(field()).toBe(tileOf(TAB_1)); // a tile of another tab leaves it unchanged
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(null));
    expect(field()).toBeNull();

    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(tileOf(TAB_1)));
    store.dispatch(tabs(TAB_2, TAB_3, TAB_4)); // active id now names no tab
    store.dispatch(A.setUpdateTileComponentSettingsDialogOpen(tileOf(TAB_2)));
    expect(field()).toBeNull();
  });
});
