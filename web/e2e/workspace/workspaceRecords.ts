// The built-in "Mean" zones group, which every clinic has.
const MEAN_ZONES_GROUP_ID = '53fdc777-2236-4808-a755-97d8843cac90';
import { randomUUID } from 'node:crypto';
import { ASSESSMENT, CLINICS, USERS, patientId } from './fixtures.ts';

export interface SessionRecord {
  session_id: string;
  created_at: number;
  record: Record<string, unknown>;
}

/** A session of Patient 01 at Riverside, started now. */
export function newSession(created_at = Date.now()): SessionRecord {
  const session_id = randomUUID();
  return {
    session_id,
    created_at,
    record: {
      session_id, created_at, user_id: USERS.clinician.uid, patient_id: patientId(1), clinic_id: CLINICS.riverside,
      assessment_id: ASSESSMENT.assessment_id,
    },
  };
}

export function loadSessionHref(session: SessionRecord): string {
  const query = new URLSearchParams({
    clinic_id: CLINICS.riverside,
    patient_id: patientId(1),
    patient_name: 'Patient 01',
    patient_sex: 'female',
    session_id: session.session_id,
    session_start_time: String(session.created_at),
  });
  return `/load_scan_session?${query.toString()}`;
}

const id = (n: number) => `7c0e1d2f-3a4b-4c5d-8e6f-${String(n).padStart(12, '0')}`;

export const tile = { controls: id(1), table: id(2), graph: id(3), notes: id(4), biometrics: id(5) };

/** The global profile the stand-in starts each test with: a scanning tab and a records tab. */
export function defaultWorkspaceProfile(now = Date.now()) {
  return {
    profile_id: id(100),
    profile_name: 'Default Profile',
    ownership: { global: true },
    created_at: now,
    updated_at: now,
    tabs: [
      {
        tab_id: id(10),
        tab_name: 'Scan Viewer',
        layout: {
          tiles: [
            { tile_id: tile.controls, component_id: 'SESSION_CONTROLS', component_options: {} },
            { tile_id: tile.table, component_id: 'SESSION_SCANS_TABLE', component_options: {} },
            { tile_id: tile.graph, component_id: 'ZONES_EQUATION_GRAPH', component_options: { graph_view_mode: MEAN_ZONES_GROUP_ID } },
          ],
          mosaic_layout: {
            direction: 'row',
            splitPercentage: 45,
            first: { direction: 'column', first: tile.controls, second: tile.graph, splitPercentage: 25 },
            second: tile.table,
          },
        },
      },
      {
        tab_id: id(11),
        tab_name: 'Records',
        layout: {
          tiles: [
            { tile_id: tile.notes, component_id: 'SESSION_NOTES', component_options: {} },
            { tile_id: tile.biometrics, component_id: 'BIOMETRICS_UPLOAD_FORM', component_options: {} },
          ],
          mosaic_layout: { direction: 'row', first: tile.notes, second: tile.biometrics, splitPercentage: 50 },
        },
      },
    ],
  };
}

/** The benchmark's profile: the scanning and records tabs, the organ views and the analysis views. */
export function benchWorkspaceProfile(now = Date.now()) {
  const profile = defaultWorkspaceProfile(now);
  const more = (n: number) => id(200 + n);
  profile.tabs.push(
    {
      tab_id: more(0),
      tab_name: 'Organ Viewer',
      layout: {
        tiles: [
          { tile_id: more(1), component_id: 'BODY_3D_VIEW', component_options: {} },
          { tile_id: more(2), component_id: 'ORGAN_VALUE_CHART', component_options: {} },
          { tile_id: more(3), component_id: 'ORGAN_VALUE_PIE', component_options: {} },
        ],
        mosaic_layout: {
          direction: 'row',
          splitPercentage: 41.18581259925887,
          first: more(1),
          second: { direction: 'column', first: more(2), second: more(3), splitPercentage: 50 },
        },
      } as never,
    },
    {
      tab_id: more(10),
      tab_name: 'Analysis',
      layout: {
        tiles: [
          { tile_id: more(11), component_id: 'SESSION_STATISTICS', component_options: { visible_session_statistics: ['num_scans', 'selected_scan_mean', 'scan_progress'] } },
          { tile_id: more(12), component_id: 'HISTOGRAM', component_options: { zones_group_id: MEAN_ZONES_GROUP_ID } },
          { tile_id: more(13), component_id: 'SCAN_DATAMATRIX', component_options: {} },
        ],
        mosaic_layout: {
          direction: 'column',
          splitPercentage: 30,
          first: more(11),
          second: { direction: 'row', first: more(12), second: more(13), splitPercentage: 50 },
        },
      } as never,
    },
  );
  return profile;
}
