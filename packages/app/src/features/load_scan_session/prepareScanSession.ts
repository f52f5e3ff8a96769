import { querySessionScansInPages } from '../scan_session/querySessionScansInPages';
import { settleScansInSlices } from '../scan_session/settleScansInSlices';
import {
  createDefaultTab,
  isValidSex,
  scanSessionAssessmentSchema,
  scanSessionSchema,
  scanTagRefSchema,
  uploadedScanSessionProfileSchema,
  uuid,
  type ScanTagRef,
  type SerializedDataMatrix,
  type UploadedScan,
  type UploadedScanSessionProfile,
} from '@quorvane/common';
import type { Quorvane_tRPC_Context, QuorvaneProcedureProxy, TRPCAuthSession } from '@quorvane/trpc-client';
import type { CreateToastOptions } from '../../contexts/toasts';
import { readableRows, showableScansInSlices, unshownReason, unshownTitle } from '../../utils/storedRecords';
import {
  MAX_SCAN_SESSION_TIME_LENGTH,
  scanSessionActions,
  type ScanSessionAction,
  type ScanSessionManagerScanRef,
} from '../scan_session/scanSessionManagerSlice';

export const LOAD_ALL_DATA_FAILURE = 'Error loading all data required to prepare scan session on client';
export const UNKNOWN_PREPARATION_FAILURE = 'An unknown error occurred while preparing the scan session.';

/** The loader's address, read once; only the four required values are checked here. */
export interface LoaderQuery {
  clinic_id: string | null;
  patient_id: string | null;
  session_id: string | null;
  session_start_time: string | null;
  patient_name: string | null;
  patient_sex: string | null;
}

export function readLoaderQuery(query: URLSearchParams): LoaderQuery {
  return {
    clinic_id: query.get('clinic_id'),
    patient_id: query.get('patient_id'),
    session_id: query.get('session_id'),
    session_start_time: query.get('session_start_time'),
    patient_name: query.get('patient_name'),
    patient_sex: query.get('patient_sex'),
  };
}

const given = (value: string | null): value is string => value !== null && value !== '';
const withQuery = (route: string, entries: [string, string | null][]) => {
  const query = new URLSearchParams(entries.filter((entry): entry is [string, string] => given(entry[1])));
  return `${route}?${query.toString()}`;
};

/** Where "back" leads from the loader (no sex: the patient page reads it from its own links). */
export function loaderBackHref(query: LoaderQuery): string {
  if (given(query.clinic_id) && given(query.patient_id)) {
    return withQuery('/patient', [['clinic_id', query.clinic_id], ['patient_id', query.patient_id], ['patient_name', query.patient_name]]);
  }
  if (given(query.clinic_id)) return withQuery('/patients', [['clinic_id', query.clinic_id]]);
  return '/patients';
}

/** The leading decimal integer of the text, or null without one. */
export function parseSessionStartTime(text: string): number | null {
  const value = Number.parseInt(text, 10);
  return Number.isSafeInteger(value) ? value : null;
}

export interface SessionParams {
  clinic_id: string;
  patient_id: string;
  session_id: string;
  patient_name?: string;
  patient_sex?: 'male' | 'female';
}

export function scanSessionHref(params: SessionParams): string {
  return withQuery('/scan_session', [
    ['session_id', params.session_id],
    ['clinic_id', params.clinic_id],
    ['patient_id', params.patient_id],
    ['patient_name', params.patient_name ?? null],
    ['patient_sex', params.patient_sex ?? null],
  ]);
}

/** Thrown where a run that a newer run has overtaken would have written to the store or the screen. */
export class PreparationOvertaken extends Error {
  constructor() {
    super('A newer session preparation has started');
    this.name = 'PreparationOvertaken';
  }
}

export interface PreparationEffects {
  dispatch: (action: ScanSessionAction) => unknown;
  createToast: (options: CreateToastOptions) => void;
  goBack: () => void;
  reportError: (error: unknown) => void;
  now: () => number;
  /** False once a newer preparation has started or the screen has gone. */
  isCurrent: () => boolean;
}

/**
 * The same effects, each refusing to act for a run that has been overtaken:
 * such a run ends quietly, leaving the store to the newer one.
 */
function guarded(effects: PreparationEffects): PreparationEffects {
  const check = () => {
    if (!effects.isCurrent()) throw new PreparationOvertaken();
  };
  return {
    ...effects,
    dispatch: (action) => (check(), effects.dispatch(action)),
    createToast: (options) => (check(), effects.createToast(options)),
    goBack: () => (check(), effects.goBack()),
  };
}

/** What the order of scans reads; answers are not trusted to carry an upload time. */
export interface TimedScan {
  scan_id: string;
  measurement_time?: number;
  uploaded_at?: number;
}

/** The time a scan was finished: its measurement time, else its upload time. */
function finishTime(scan: TimedScan): number {
  if (typeof scan.measurement_time === 'number') return scan.measurement_time;
  if (typeof scan.uploaded_at === 'number') return scan.uploaded_at;
  throw new Error(`Scan ${scan.scan_id} has no finish time`);
}

/**
 * The session's scans in the order they were taken. Each scan is placed by
 * its finish time (a scan without a measurement time by its upload time), so
 * the order is total and does not depend on the order the server answered in;
 * scans of equal time keep that order.
 */
export function orderSessionScans<T extends TimedScan>(scans: readonly T[]): T[] {
  const keyed = scans.map((scan, position) => ({ scan, position, time: finishTime(scan) }));
  keyed.sort((a, b) => a.time - b.time || a.position - b.position);
  return keyed.map(({ scan }) => scan);
}

export function scanRefsOf(
  scans: readonly UploadedScan[],
  tags: readonly ScanTagRef[],
): { scan_refs: ScanSessionManagerScanRef[]; scan_matrices: SerializedDataMatrix[] } {
  const tagsByScan = new Map<string, string[]>();
  for (const tag of tags) {
    const names = tagsByScan.get(tag.scan_id) ?? [];
    names.push(tag.tag_name);
    tagsByScan.set(tag.scan_id, names);
  }
  const ordered = orderSessionScans(scans);
  return {
    scan_refs: ordered.map((scan, scan_index) => {
      const names = tagsByScan.get(scan.scan_id);
      return {
        scan_id: scan.scan_id,
        scan_finish_time: finishTime(scan),
        scan_index,
        uploaded: true,
        ...(names !== undefined && names.length > 0 && { tags: names }),
      };
    }),
    scan_matrices: ordered.map((scan) => scan.data as SerializedDataMatrix),
  };
}

/** Whether a session created at that time may no longer take scans (exactly the limit still may). */
export function sessionHasExpired(created_at: number, now: number): boolean {
  return Math.abs(now - created_at) > MAX_SCAN_SESSION_TIME_LENGTH;
}

export function fallbackSessionProfile(now: number): UploadedScanSessionProfile {
  return {
    profile_id: uuid(),
    profile_name: 'Default Profile',
    tabs: [createDefaultTab()],
    ownership: { global: true },
    created_at: now,
    updated_at: now,
  };
}

/** The global workspace profile, or a one-tab default when none can be read; never fails. */
export async function loadDefaultSessionProfile(
  client: QuorvaneProcedureProxy,
  reportError: (error: unknown) => void = () => {},
  now: () => number = Date.now,
): Promise<UploadedScanSessionProfile> {
  try {
    const answer = await client.scan_sessions.load_session_profile.query({ method: { global: true } });
    return uploadedScanSessionProfileSchema.parse(answer);
  } catch (error) {
    reportError(error);
    return fallbackSessionProfile(now());
  }
}

export const SESSION_RECORD_NOT_SHOWN =
  "Note: This session's stored record does not meet the rules for scan session records; it opens view-only";
export const ASSESSMENT_NOT_SHOWN = `The session's assessment could not be shown. ${unshownReason(1, 'assessment')} Its scans are shown without it.`;

/** "2 scans could not be shown. Their stored records do not meet the rules for scan records. ..." */
export function unshownInSession(count: number, singular: string, plural: string, kind: string): string {
  return `${unshownTitle(count, singular, plural)}. ${unshownReason(count, kind)} The session's other ${plural} are shown.`;
}

export const SESSION_OF_ANOTHER_PATIENT = 'This scan session belongs to another patient or clinic';

export type PreparationOutcome = 'prepared' | 'stopped';

/**
 * Resets the store and fills it with one session read from the server.
 * 'stopped' means the user has already been sent back with a toast; a failure
 * is thrown for the caller to show.
 */
export async function prepareScanSession(
  params: SessionParams,
  trpc: Quorvane_tRPC_Context,
  auth: TRPCAuthSession,
  rawEffects: PreparationEffects,
): Promise<PreparationOutcome> {
  const effects = guarded(rawEffects);
  const { dispatch } = effects;
  dispatch(scanSessionActions.reset());
  dispatch(scanSessionActions.setClinicID(params.clinic_id));
  dispatch(scanSessionActions.setPatientID(params.patient_id));
  dispatch(scanSessionActions.setPatientSex(params.patient_sex));
  dispatch(scanSessionActions.setSessionID(params.session_id));
  dispatch(scanSessionActions.setPatientName(params.patient_name));

  if (!trpc.initialized) {
    effects.createToast({ message: 'tRPC client not initialized', variant: 'failure' });
    effects.goBack();
    return 'stopped';
  }
  trpc.setAuth(auth);
  const client = trpc.getClient();

  const session = await client.scan_sessions.get_scan_session.query(
    { session_id: params.session_id },
    { context: { requiredScopes: ['read:scan'] } },
  );
  if (!effects.isCurrent()) throw new PreparationOvertaken();
  // The address names the patient and clinic the workspace records under; a
  // session of anyone else would put its scans and notes in the wrong record.
  if (session.patient_id !== params.patient_id || session.clinic_id !== params.clinic_id) {
    throw new Error(SESSION_OF_ANOTHER_PATIENT);
  }
  // A session stored before today's rules still opens with what can be shown,
  // as long as what the loader needs of it is there; it opens view-only, so
  // nothing more is added to a record that does not meet the rules.
  const sessionMeetsRules = scanSessionSchema.safeParse(session).success;
  const assessment_id = session.assessment_id;
  if (typeof assessment_id !== 'string' || assessment_id === '') {
    effects.createToast({ message: 'Invalid session assessment ID', variant: 'failure' });
    effects.goBack();
    return 'stopped';
  }

  // A long session's pages arrive over a few round trips: each page's scans
  // are checked against the rules (a scan stored before them is counted, not
  // shown) and frozen while the later ones travel, so little of that work is
  // left once the last has come.
  const showable = new WeakSet<object>();
  let settling: Promise<void> = Promise.resolve();
  const settleOnArrival = (page: readonly unknown[]) => {
    settling = settling.then(async () => {
      const checked = await showableScansInSlices(page);
      for (const scan of checked.rows) showable.add(scan);
      await settleScansInSlices(checked.rows.map((scan) => scan.data as SerializedDataMatrix));
    });
  };
  let loaded;
  try {
    loaded = await Promise.all([
      client.assessments.get.query({ assessment_id }, { context: { requiredScopes: ['read:assessments'] } }),
      querySessionScansInPages(client, params.session_id, { onPage: settleOnArrival }),
      client.scan_tags.list_tags.query({ session_id: params.session_id }, { context: { requiredScopes: ['read:scan'] } }),
      client.scan_sessions.read_notes.query({ session_id: params.session_id }),
      loadDefaultSessionProfile(client, effects.reportError, effects.now),
    ] as const);
  } catch (error) {
    effects.reportError(error);
    throw new Error(LOAD_ALL_DATA_FAILURE);
  }
  if (!effects.isCurrent()) throw new PreparationOvertaken();
  const [assessmentAnswer, scansAnswer, tagsAnswer, notes, profile] = loaded;

  const assessment = scanSessionAssessmentSchema.safeParse(assessmentAnswer);
  if (assessment.success) dispatch(scanSessionActions.setAssessmentDetails(assessment.data));
  else effects.createToast({ message: ASSESSMENT_NOT_SHOWN, variant: 'primary' });
  await settling;
  if (!effects.isCurrent()) throw new PreparationOvertaken();
  // Every page was checked on arrival; a row no page check passed is counted.
  const scanRows = scansAnswer.filter((scan) => typeof scan === 'object' && scan !== null && showable.has(scan));
  const unreadableScans = scansAnswer.length - scanRows.length;
  if (unreadableScans > 0) {
    effects.createToast({ message: unshownInSession(unreadableScans, 'scan', 'scans', 'scan'), variant: 'primary' });
  }
  const tags = readableRows(scanTagRefSchema, tagsAnswer);
  if (tags.unreadable > 0) {
    effects.createToast({ message: unshownInSession(tags.unreadable, 'tag', 'tags', 'scan tag'), variant: 'primary' });
  }
  const { scan_refs, scan_matrices } = scanRefsOf(scanRows, tags.rows);
  // Scans settled on arrival pass again in a moment; this also settles any that were not.
  await settleScansInSlices(scan_matrices);
  if (!effects.isCurrent()) throw new PreparationOvertaken();
  dispatch(scanSessionActions.setScans({ scan_refs, scan_matrices }));
  dispatch(scanSessionActions.setScanNotes(notes ?? undefined));

  // The server's creation time decides, not the time in the address, which
  // anyone can edit to reopen an old session for scanning.
  const created_at = session.created_at;
  if (typeof created_at !== 'number' || !Number.isFinite(created_at)) throw new Error('Invalid session start time');
  const expired = sessionHasExpired(created_at, effects.now());
  if (expired) {
    effects.createToast({ message: 'Note: Scan session has expired; cannot add new scans to it', variant: 'primary' });
  }
  if (!sessionMeetsRules) effects.createToast({ message: SESSION_RECORD_NOT_SHOWN, variant: 'primary' });
  dispatch(scanSessionActions.setViewOnly(expired || !sessionMeetsRules));

  dispatch(scanSessionActions.setScanSessionTabs(profile.tabs));
  const first = profile.tabs[0];
  if (first !== undefined) {
    try {
      dispatch(scanSessionActions.updateActiveSessionTabProfile(first.tab_id));
    } catch (error) {
      if (error instanceof PreparationOvertaken) throw error;
    }
  }
  dispatch(scanSessionActions.setSessionPrepared(params.session_id));
  return 'prepared';
}

export interface LoaderDependencies extends PreparationEffects {
  trpc: Quorvane_tRPC_Context;
  auth: TRPCAuthSession;
  navigate: (href: string) => void;
}

/** One run of the loader screen: check the address, prepare, then open the workspace or go back. */
export async function runSessionLoader(query: LoaderQuery, deps: LoaderDependencies): Promise<void> {
  const effects = guarded(deps);
  try {
    const { clinic_id, patient_id, session_id, session_start_time } = query;
    if (!given(clinic_id) || !given(patient_id) || !given(session_id) || !given(session_start_time)) {
      effects.createToast({ message: 'Invalid session parameters', variant: 'failure' });
      effects.goBack();
      return;
    }
    if (parseSessionStartTime(session_start_time) === null) {
      effects.createToast({ message: 'Invalid session start time', variant: 'failure' });
      effects.goBack();
      return;
    }
    const params: SessionParams = {
      clinic_id,
      patient_id,
      session_id,
      ...(given(query.patient_name) && { patient_name: query.patient_name }),
      ...(isValidSex(query.patient_sex) && { patient_sex: query.patient_sex as 'male' | 'female' }),
    };
    let outcome: PreparationOutcome;
    try {
      outcome = await prepareScanSession(params, deps.trpc, deps.auth, deps);
    } catch (error) {
      if (error instanceof PreparationOvertaken) throw error;
      deps.reportError(error);
      console.error('Error preparing scan session: ', error);
      const message = error instanceof Error && error.message !== '' ? error.message : UNKNOWN_PREPARATION_FAILURE;
      effects.createToast({ message, variant: 'failure' });
      effects.goBack();
      return;
    }
    if (outcome === 'prepared') {
      if (!deps.isCurrent()) throw new PreparationOvertaken();
      deps.navigate(scanSessionHref(params));
    }
  } catch (error) {
    if (!(error instanceof PreparationOvertaken)) throw error;
  }
}
