import { createSlice, original, type PayloadAction } from '@reduxjs/toolkit';
import {
  scanSessionAssessmentSchema,
  type Assessment,
  type ScanSessionTabProfileDefinition,
  type ScanTagRef,
  type SerializedDataMatrix,
} from '@quorvane/common';
import type { MeasurementProgressReport } from './measurementProgressReportSchema';

export const SCAN_SESSION_MANAGER_SLICE_NAME = 'scan-session-manager';

/** A session started longer ago than this (4.5 hours) is opened view-only. */
export const MAX_SCAN_SESSION_TIME_LENGTH = 60 * 60 * 1000 * 4.5;

/** The session, patient and clinic a scan was taken for. */
export interface ScanOwnerIds {
  session_id?: string;
  patient_id?: string;
  clinic_id?: string;
  /** The patient's name as the session showed it, to name the scan outside its session. */
  patient_name?: string;
  /** Who took the scan (the identity's subject): a scan kept on this computer is sent only under this user. */
  user_id?: string;
}

export interface ScanSessionManagerScanRef {
  scan_id: string;
  scan_index: number;
  scan_finish_time: number;
  uploaded?: boolean;
  tags?: string[];
  /**
   * Set on queued scans only: the ids the slice held when the scan was started,
   * so a scan that finishes after another session was loaded is still filed
   * under the session it was taken in.
   */
  taken_for?: ScanOwnerIds;
  /**
   * Tags given to the scan that wait for the server until it holds the scan:
   * those of a scan kept by an earlier run and set aside at sign-in. They go
   * to the tag queue once the scan is uploaded.
   */
  waiting_tags?: WaitingScanTag[];
}

/** A tag of a scan the server does not hold yet. */
export interface WaitingScanTag {
  scan_tag_ref_id: string;
  assessment_id: string;
  tag_name: string;
  tag_time: number;
}

/** Why the server refused an upload for good, and when. */
export interface UploadRefusal {
  reason: string;
  refused_at: number;
  /** When the user saved the scan to a file; until then it is work that closing would lose. */
  saved_at?: number;
}

/** A scan the server refused for good: set aside, kept with its matrix, never sent again. */
export type RefusedScanRef = ScanSessionManagerScanRef & { refusal: UploadRefusal };

/** A tag the server refused for good: set aside and kept, never sent again. */
export type RefusedScanTag = UnuploadedScanTag & { refusal: UploadRefusal };

export interface RunningState {
  running: boolean;
  timestamp: number;
}

/** A tag waiting for upload; it never carries `user_id` or `uploaded_at`. */
export type UnuploadedScanTag = Partial<Omit<ScanTagRef, 'user_id' | 'uploaded_at'>>;

export interface ScanSessionManagerState {
  session_id?: string;
  patient_id?: string;
  clinic_id?: string;
  patient_name?: string;
  patient_sex?: string;
  session_tab_profiles: ScanSessionTabProfileDefinition[];
  active_session_tab_profile: string | null;
  rename_active_tab_dialog_open: boolean;
  edit_tile_component_settings_dialog_open: string | null;
  running_status: RunningState;
  start_new_scans: boolean;
  view_session_only: boolean;
  control_loop_interval: number;
  scan_upload_loop_interval: number;
  tag_upload_loop_interval: number;
  uploaded_scan_refs: ScanSessionManagerScanRef[];
  uploaded_scan_matrices: SerializedDataMatrix[];
  unuploaded_scan_refs: ScanSessionManagerScanRef[];
  unuploaded_scan_matrices: SerializedDataMatrix[];
  unuploaded_tags: UnuploadedScanTag[];
  /** Scans and tags the server refused for good: out of the queues so they hold up nothing, but kept. */
  refused_scan_refs: RefusedScanRef[];
  refused_scan_matrices: SerializedDataMatrix[];
  refused_tags: RefusedScanTag[];
  selected_scan: number | null;
  latest_scan_progress_report?: MeasurementProgressReport;
  assessment_details?: Assessment;
  session_notes?: string;
  /**
   * The session whose preparation by the loader finished; the workspace opens
   * only this one, not merely a session whose id the store holds.
   */
  prepared_session_id?: string;
}

export function createInitialScanSessionManagerState(now: number = Date.now()): ScanSessionManagerState {
  return {
    session_tab_profiles: [],
    active_session_tab_profile: null,
    rename_active_tab_dialog_open: false,
    edit_tile_component_settings_dialog_open: null,
    running_status: { running: false, timestamp: now },
    start_new_scans: false,
    view_session_only: false,
    control_loop_interval: 1250,
    scan_upload_loop_interval: 2000,
    tag_upload_loop_interval: 2000,
    uploaded_scan_refs: [],
    uploaded_scan_matrices: [],
    unuploaded_scan_refs: [],
    unuploaded_scan_matrices: [],
    unuploaded_tags: [],
    refused_scan_refs: [],
    refused_scan_matrices: [],
    refused_tags: [],
    selected_scan: null,
  };
}

const newId = (): string => globalThis.crypto.randomUUID();

const isText = (value: unknown): value is string => typeof value === 'string';
const isBoolean = (value: unknown): value is boolean => typeof value === 'boolean';
const isAbsent = (value: unknown): value is null | undefined => value === null || value === undefined;

function findTab(state: ScanSessionManagerState, tabId: string | null) {
  if (!tabId) return undefined;
  return state.session_tab_profiles.find((tab) => tab.tab_id === tabId);
}

interface SaveCompletedScanPayload {
  matrix: SerializedDataMatrix;
  scan_id: string;
  scan_finish_time: number;
  taken_for?: ScanOwnerIds;
}

interface RefusalPayload {
  reason: string;
  refused_at: number;
}

interface AddTagToScanPayload {
  scan_id: string;
  tag: string;
  scan_tag_ref_id: string;
  tag_time: number;
}

// Every reducer checks before it writes, and a reducer that throws leaves the
// store exactly as it was: the draft is thrown away and the error reaches the
// code that dispatched the action. That is what makes each action whole or
// not at all, including those that fail after changing the draft.
const scanSessionManagerSlice = createSlice({
  name: SCAN_SESSION_MANAGER_SLICE_NAME,
  initialState: () => createInitialScanSessionManagerState(),
  reducers: {
    setShouldStartNewScans(state, action: PayloadAction<boolean>) {
      if (!isBoolean(action.payload)) throw new Error('Invalid start new scans value');
      state.start_new_scans = action.payload;
    },

    saveCompletedScan: {
      reducer(state, action: PayloadAction<SaveCompletedScanPayload>) {
        const { matrix, scan_id, scan_finish_time, taken_for } = action.payload;
        if (isAbsent(matrix) || typeof matrix !== 'object') throw new Error('Invalid scan DataMatrix');
        if (state.unuploaded_scan_refs.length !== state.unuploaded_scan_matrices.length) {
          throw new Error('Scan references and matrices out of sync');
        }
        const ids: ScanOwnerIds = taken_for ?? { session_id: state.session_id, patient_id: state.patient_id, clinic_id: state.clinic_id };
        // The patient's name names the scan outside its session (kept on this computer, set aside).
        const owner: ScanOwnerIds =
          ids.patient_name === undefined && state.patient_name !== undefined && ids.patient_id === state.patient_id
            ? { ...ids, patient_name: state.patient_name }
            : ids;
        state.unuploaded_scan_refs.push({
          scan_finish_time,
          scan_id,
          scan_index: state.unuploaded_scan_refs.length,
          taken_for: owner,
        });
        state.unuploaded_scan_matrices.push(matrix);
      },
      prepare(matrix: SerializedDataMatrix, taken_for?: ScanOwnerIds) {
        return { payload: { matrix, scan_id: newId(), scan_finish_time: Date.now(), taken_for } };
      },
    },

    setViewOnly(state, action: PayloadAction<boolean>) {
      if (!isBoolean(action.payload)) throw new Error('Invalid view only value');
      state.view_session_only = action.payload;
    },

    selectScanByIndex(state, action: PayloadAction<number | null>) {
      const index = action.payload;
      if (index === null) {
        state.selected_scan = null;
        return;
      }
      // A position is a whole number; 1.5 or NaN would select nothing that exists.
      if (!Number.isInteger(index) || index < 0 || index >= state.uploaded_scan_refs.length) {
        throw new Error('Invalid scan index');
      }
      state.selected_scan = index;
    },

    setSessionID(state, action: PayloadAction<string>) {
      if (!isText(action.payload)) throw new Error('Invalid session ID');
      state.session_id = action.payload;
    },

    setPatientID(state, action: PayloadAction<string>) {
      if (!isText(action.payload)) throw new Error('Invalid patient ID');
      state.patient_id = action.payload;
    },

    setClinicID(state, action: PayloadAction<string>) {
      if (!isText(action.payload)) throw new Error('Invalid clinic ID');
      state.clinic_id = action.payload;
    },

    setRunning: {
      reducer(state, action: PayloadAction<RunningState>) {
        if (!isBoolean(action.payload.running)) throw new Error('Invalid running state');
        state.running_status = { running: action.payload.running, timestamp: action.payload.timestamp };
        delete state.latest_scan_progress_report;
      },
      prepare(running: boolean) {
        return { payload: { running, timestamp: Date.now() } };
      },
    },

    reportScanProgress(state, action: PayloadAction<MeasurementProgressReport>) {
      state.latest_scan_progress_report = action.payload;
    },

    reset(state) {
      // Scans still waiting for upload are kept: each carries the ids it was
      // taken for and is uploaded under them, then leaves the queue without
      // joining the next session's uploaded list. Only a scan that was taken
      // with no session open cannot be filed anywhere and is dropped.
      const keep = state.unuploaded_scan_refs.map((ref) => ref.taken_for?.session_id !== undefined);
      state.unuploaded_scan_refs = state.unuploaded_scan_refs.filter((_, i) => keep[i]);
      state.unuploaded_scan_matrices = state.unuploaded_scan_matrices.filter((_, i) => keep[i]);
      state.uploaded_scan_refs = [];
      state.uploaded_scan_matrices = [];
      state.start_new_scans = false;
      state.view_session_only = false;
      state.selected_scan = null;
      delete state.session_notes;
      delete state.assessment_details;
      delete state.patient_name;
      delete state.prepared_session_id;
      state.session_tab_profiles = [];
      state.active_session_tab_profile = null;
      state.rename_active_tab_dialog_open = false;
      state.edit_tile_component_settings_dialog_open = null;
    },

    setScanUploaded(state, action: PayloadAction<string>) {
      const scan_id = action.payload;
      if (!isText(scan_id)) throw new Error('Invalid scan UUID');
      if (state.unuploaded_scan_refs.length !== state.unuploaded_scan_matrices.length) {
        throw new Error('Unuploaded scan references and matrices out of sync');
      }
      const queuedAt = state.unuploaded_scan_refs.findIndex((ref) => ref.scan_id === scan_id);
      if (queuedAt < 0) throw new Error(`Scan with UUID ${scan_id} not found in unuploaded scans list`);
      const [ref] = state.unuploaded_scan_refs.splice(queuedAt, 1);
      const [matrix] = state.unuploaded_scan_matrices.splice(queuedAt, 1);
      if (state.uploaded_scan_refs.length !== state.uploaded_scan_matrices.length) {
        throw new Error('Uploaded scan references and matrices out of sync');
      }
      const { taken_for, waiting_tags, ...uploadedRef } = ref;
      // Its tags can be sent now that the server holds the scan.
      const tagSession = taken_for?.session_id ?? state.session_id;
      for (const tag of waiting_tags ?? []) {
        state.unuploaded_tags.push({ ...tag, scan_id, session_id: tagSession, clinic_id: taken_for?.clinic_id ?? state.clinic_id });
      }
      // A scan of an earlier session is on the server under that session; it
      // shows when that session is opened, not in the one open now.
      if (taken_for?.session_id !== undefined && taken_for.session_id !== state.session_id) return;
      // Already listed (the session was read back from the server while this
      // scan's first answer was lost and it was sent again): listed once.
      // Searched in the list as it was: reading a long list through the draft
      // would make a draft of every entry, a cost that grows with the session.
      const uploaded = original(state.uploaded_scan_refs) ?? state.uploaded_scan_refs;
      if (uploaded.some((listed) => listed.scan_id === scan_id)) return;
      state.uploaded_scan_refs.push({
        ...uploadedRef,
        uploaded: true,
        scan_index: state.uploaded_scan_refs.length,
      });
      state.uploaded_scan_matrices.push(matrix);
    },

    /** Takes a queued scan the server refused for good out of the queue and keeps it aside. */
    setScanRefused: {
      reducer(state, action: PayloadAction<RefusalPayload & { scan_id: string }>) {
        const { scan_id, reason, refused_at } = action.payload;
        if (!isText(scan_id)) throw new Error('Invalid scan UUID');
        if (!isText(reason)) throw new Error('Invalid refusal reason');
        if (state.unuploaded_scan_refs.length !== state.unuploaded_scan_matrices.length) {
          throw new Error('Unuploaded scan references and matrices out of sync');
        }
        const queuedAt = state.unuploaded_scan_refs.findIndex((ref) => ref.scan_id === scan_id);
        if (queuedAt < 0) throw new Error(`Scan with UUID ${scan_id} not found in unuploaded scans list`);
        const [ref] = state.unuploaded_scan_refs.splice(queuedAt, 1);
        const [matrix] = state.unuploaded_scan_matrices.splice(queuedAt, 1);
        state.refused_scan_refs.push({ ...ref, refusal: { reason, refused_at } });
        state.refused_scan_matrices.push(matrix);
      },
      prepare(request: { scan_id: string; reason: string }) {
        return { payload: { scan_id: request?.scan_id, reason: request?.reason, refused_at: Date.now() } };
      },
    },

    /** Puts a set-aside scan back at the end of the queue, to be sent again under its own id. */
    retryRefusedScan(state, action: PayloadAction<string>) {
      const scan_id = action.payload;
      if (!isText(scan_id)) throw new Error('Invalid scan UUID');
      const at = state.refused_scan_refs.findIndex((ref) => ref.scan_id === scan_id);
      if (at < 0) throw new Error(`Scan with UUID ${scan_id} not found in set-aside scans list`);
      if (state.unuploaded_scan_refs.length !== state.unuploaded_scan_matrices.length) {
        throw new Error('Unuploaded scan references and matrices out of sync');
      }
      const [{ refusal: _refusal, ...ref }] = state.refused_scan_refs.splice(at, 1);
      const [matrix] = state.refused_scan_matrices.splice(at, 1);
      state.unuploaded_scan_refs.push({ ...ref, scan_index: state.unuploaded_scan_refs.length });
      state.unuploaded_scan_matrices.push(matrix);
    },

    /** Notes that the user saved a set-aside scan to a file; it stays listed, to retry or save again. */
    setRefusedScanSaved: {
      reducer(state, action: PayloadAction<{ scan_id: string; saved_at: number }>) {
        const { scan_id, saved_at } = action.payload;
        const ref = state.refused_scan_refs.find((listed) => listed.scan_id === scan_id);
        if (!ref) throw new Error(`Scan with UUID ${scan_id} not found in set-aside scans list`);
        ref.refusal.saved_at = saved_at;
      },
      prepare(scan_id: string) {
        return { payload: { scan_id, saved_at: Date.now() } };
      },
    },

    /**
     * Sets aside a scan kept on this computer from an earlier run that the
     * server has now refused for good, so the user sees it with the session's
     * other set-aside scans. A scan already listed is not listed twice.
     */
    setAsideKeptScan: {
      reducer(state, action: PayloadAction<{ ref: ScanSessionManagerScanRef; matrix: SerializedDataMatrix } & RefusalPayload>) {
        const { ref, matrix, reason, refused_at } = action.payload;
        if (!isText(ref?.scan_id)) throw new Error('Invalid scan UUID');
        if (isAbsent(matrix) || typeof matrix !== 'object') throw new Error('Invalid scan DataMatrix');
        if (state.refused_scan_refs.some((listed) => listed.scan_id === ref.scan_id)) return;
        state.refused_scan_refs.push({ ...ref, refusal: { reason, refused_at } });
        state.refused_scan_matrices.push(matrix);
      },
      prepare(request: { ref: ScanSessionManagerScanRef; matrix: SerializedDataMatrix; reason: string }) {
        return { payload: { ...request, refused_at: Date.now() } };
      },
    },

    setScans(
      state,
      action: PayloadAction<{ scan_refs: ScanSessionManagerScanRef[]; scan_matrices: SerializedDataMatrix[] }>,
    ) {
      const { scan_refs, scan_matrices } = action.payload;
      if (!Array.isArray(scan_refs) || !Array.isArray(scan_matrices) || scan_refs.length !== scan_matrices.length) {
        throw new Error('Scan references and matrices out of sync');
      }
      state.uploaded_scan_refs = scan_refs;
      state.uploaded_scan_matrices = scan_matrices;
    },

    setAssessmentDetails(state, action: PayloadAction<Assessment>) {
      const result = scanSessionAssessmentSchema.safeParse(action.payload);
      if (!result.success) {
        console.error('Invalid assessment details:', result.error.issues);
        throw new Error('Invalid assessment details');
      }
      state.assessment_details = result.data;
    },

    addTagToScan: {
      reducer(state, action: PayloadAction<AddTagToScanPayload>) {
        const { scan_id, tag, scan_tag_ref_id, tag_time } = action.payload;
        if (!isText(scan_id)) throw new Error('Invalid scan UUID');
        if (!isText(tag)) throw new Error('Invalid tag');
        if (!state.assessment_details) throw new Error('Assessment details not set');
        if (!state.session_id) throw new Error('Session ID not set');
        if (!state.clinic_id) throw new Error('Clinic ID not set');
        state.unuploaded_tags.push({
          scan_id,
          tag_name: tag,
          scan_tag_ref_id,
          session_id: state.session_id,
          clinic_id: state.clinic_id,
          tag_time,
          assessment_id: state.assessment_details.assessment_id,
        });
      },
      prepare(request: { scan_id: string; tag: string }) {
        return {
          payload: { scan_id: request?.scan_id, tag: request?.tag, scan_tag_ref_id: newId(), tag_time: Date.now() },
        };
      },
    },

    setTagUploaded(state, action: PayloadAction<string>) {
      const scan_tag_ref_id = action.payload;
      if (!isText(scan_tag_ref_id)) throw new Error('Invalid scan tag ref ID');
      const queuedAt = state.unuploaded_tags.findIndex((tag) => tag.scan_tag_ref_id === scan_tag_ref_id);
      if (queuedAt < 0) throw new Error(`Tag with UUID ${scan_tag_ref_id} not found in unuploaded tags list`);
      const tag = state.unuploaded_tags[queuedAt];
      if (!tag.scan_id) throw new Error('Scan ID missing from tag reference');
      if (!tag.tag_name) throw new Error('Tag name missing from tag reference');
      state.unuploaded_tags.splice(queuedAt, 1);
      if (state.uploaded_scan_refs.length !== state.uploaded_scan_matrices.length) {
        throw new Error('Uploaded scan references and matrices out of sync');
      }
      const scan = state.uploaded_scan_refs.find((ref) => ref.scan_id === tag.scan_id);
      if (!scan) throw new Error(`Scan with UUID ${tag.scan_id} not found in uploaded scans list`);
      if (!scan.tags) scan.tags = [];
      if (!scan.tags.includes(tag.tag_name)) scan.tags.push(tag.tag_name);
    },

    /**
     * Takes a tag the server has accepted out of the queue when its scan is not
     * listed in the open session (a tag left from an earlier session), so it is
     * not sent again at every tick.
     */
    discardAcceptedTag(state, action: PayloadAction<string>) {
      const scan_tag_ref_id = action.payload;
      if (!isText(scan_tag_ref_id)) throw new Error('Invalid scan tag ref ID');
      const queuedAt = state.unuploaded_tags.findIndex((tag) => tag.scan_tag_ref_id === scan_tag_ref_id);
      if (queuedAt < 0) throw new Error(`Tag with UUID ${scan_tag_ref_id} not found in unuploaded tags list`);
      state.unuploaded_tags.splice(queuedAt, 1);
    },

    /** Takes a queued tag the server refused for good out of the queue and keeps it aside. */
    setTagRefused: {
      reducer(state, action: PayloadAction<RefusalPayload & { scan_tag_ref_id: string }>) {
        const { scan_tag_ref_id, reason, refused_at } = action.payload;
        if (!isText(scan_tag_ref_id)) throw new Error('Invalid scan tag ref ID');
        if (!isText(reason)) throw new Error('Invalid refusal reason');
        const queuedAt = state.unuploaded_tags.findIndex((tag) => tag.scan_tag_ref_id === scan_tag_ref_id);
        if (queuedAt < 0) throw new Error(`Tag with UUID ${scan_tag_ref_id} not found in unuploaded tags list`);
        const [tag] = state.unuploaded_tags.splice(queuedAt, 1);
        state.refused_tags.push({ ...tag, refusal: { reason, refused_at } });
      },
      prepare(request: { scan_tag_ref_id: string; reason: string }) {
        return { payload: { scan_tag_ref_id: request?.scan_tag_ref_id, reason: request?.reason, refused_at: Date.now() } };
      },
    },

    setSessionPrepared(state, action: PayloadAction<string>) {
      const session_id = action.payload;
      if (!isText(session_id) || session_id !== state.session_id) throw new Error('Invalid session ID');
      state.prepared_session_id = session_id;
    },

    setPatientName(state, action: PayloadAction<string | undefined>) {
      const name = action.payload;
      if (name === undefined) delete state.patient_name;
      else if (isText(name)) state.patient_name = name;
      else throw new Error('Invalid patient name');
    },

    setPatientSex(state, action: PayloadAction<string | undefined>) {
      const sex = action.payload;
      if (sex === undefined) delete state.patient_sex;
      else if (isText(sex)) state.patient_sex = sex;
      else throw new Error('Invalid patient sex');
    },

    setScanNotes(state, action: PayloadAction<string | null | undefined>) {
      const notes = action.payload;
      // The server answers a session without notes with null.
      if (isAbsent(notes)) delete state.session_notes;
      else if (isText(notes)) state.session_notes = notes;
      else throw new Error('Invalid scan session notes');
    },

    setScanSessionTabs(state, action: PayloadAction<ScanSessionTabProfileDefinition[]>) {
      const tabs = action.payload;
      if (!Array.isArray(tabs)) throw new Error('Expected a list of tab profiles, received non-list');
      state.session_tab_profiles = tabs;
      const active = state.active_session_tab_profile;
      if (!active) {
        state.active_session_tab_profile = tabs.length === 1 ? tabs[0].tab_id : null;
      } else if (!findTab(state, active)) {
        if (tabs.length === 0) state.active_session_tab_profile = null;
        else if (tabs.length === 1) state.active_session_tab_profile = tabs[0].tab_id;
      }
    },

    updateActiveSessionTabProfile(state, action: PayloadAction<string | null>) {
      const tabId = action.payload;
      if (!isAbsent(tabId) && !isText(tabId)) {
        throw new Error('Expected active session tab to be a tab_id or null');
      }
      state.active_session_tab_profile = isText(tabId) && findTab(state, tabId) ? tabId : null;
    },

    setSessionTabState(state, action: PayloadAction<Partial<ScanSessionTabProfileDefinition>>) {
      const active = state.active_session_tab_profile;
      if (!active) throw new Error('Active session tab profile is not set');
      const position = state.session_tab_profiles.findIndex((tab) => tab.tab_id === active);
      if (position < 0) throw new Error('Failed to find current tab profile');
      state.session_tab_profiles[position] = { ...state.session_tab_profiles[position], ...action.payload };
    },

    setRenameActiveTabDialogOpen(state, action: PayloadAction<boolean>) {
      if (!isBoolean(action.payload)) throw new Error('Expected to receive boolean');
      state.rename_active_tab_dialog_open = action.payload;
    },

    setUpdateTileComponentSettingsDialogOpen(state, action: PayloadAction<string | null>) {
      const tileId = action.payload;
      if (!isAbsent(tileId) && !isText(tileId)) {
        throw new Error('Invalid action type to change edit tile settings dialog open state');
      }
      const active = state.active_session_tab_profile;
      if (!active) return;
      const tab = findTab(state, active);
      if (!tab) {
        state.edit_tile_component_settings_dialog_open = null;
        return;
      }
      if (isAbsent(tileId)) {
        state.edit_tile_component_settings_dialog_open = null;
        return;
      }
      if (tab.layout.tiles.some((tile) => tile.tile_id === tileId)) {
        state.edit_tile_component_settings_dialog_open = tileId;
      }
    },
  },
});

export const scanSessionActions = scanSessionManagerSlice.actions;
export const scanSessionManagerSliceReducer = scanSessionManagerSlice.reducer;
export type ScanSessionAction = ReturnType<(typeof scanSessionActions)[keyof typeof scanSessionActions]>;
