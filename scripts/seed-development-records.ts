// Gives the local API server something to show when the application is run on
// this machine: the identity provider's fixture users linked to app users (the
// server's own development fixtures), a second clinic for the clinic owner and
// a few patients. Runs before the stand-ins start; adds only what is missing.
import { seedStore } from '../services/api/src/control_surface.ts';
import { apiSettingsFromEnv } from '../services/api/src/config.ts';
import { seedDevelopmentFixtures } from '../services/api/src/dev_fixtures.ts';
import { ApiStore } from '../services/api/src/store/api_store.ts';
import { openDatabase } from '../services/api/src/store/database.ts';

// The workspace every session opens with, so that a session can be scanned right away.
const MEAN_ZONES_GROUP_ID = '53fdc777-2236-4808-a755-97d8843cac90';
const tile = (n: number) => `7c0e1d2f-3a4b-4c5d-8e6f-${String(n).padStart(12, '0')}`;
function workspaceProfile(now: number) {
  return {
    profile_id: tile(100),
    profile_name: 'Default Profile',
    ownership: { global: true as const },
    created_at: now,
    updated_at: now,
    tabs: [
      {
        tab_id: tile(10),
        tab_name: 'Scan Viewer',
        layout: {
          tiles: [
            { tile_id: tile(1), component_id: 'SESSION_CONTROLS' as const, component_options: {} },
            { tile_id: tile(2), component_id: 'SESSION_SCANS_TABLE' as const, component_options: {} },
            { tile_id: tile(3), component_id: 'ZONES_EQUATION_GRAPH' as const, component_options: { graph_view_mode: MEAN_ZONES_GROUP_ID } },
          ],
          mosaic_layout: {
            direction: 'row' as const,
            splitPercentage: 45,
            first: { direction: 'column' as const, first: tile(1), second: tile(3), splitPercentage: 25 },
            second: tile(2),
          },
        },
      },
      {
        tab_id: tile(11),
        tab_name: 'Records',
        layout: {
          tiles: [
            { tile_id: tile(4), component_id: 'SESSION_NOTES' as const, component_options: {} },
            { tile_id: tile(5), component_id: 'BIOMETRICS_UPLOAD_FORM' as const, component_options: {} },
          ],
          mosaic_layout: { direction: 'row' as const, first: tile(4), second: tile(5), splitPercentage: 50 },
        },
      },
    ],
  };
}

const HILLSIDE_CLINIC_ID = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e11';
const PATIENTS = [
  { user_id: '3f1b2c4d-0000-4000-8000-000000000001', fullName: 'Mara Quinn', sex: 'female' },
  { user_id: '3f1b2c4d-0000-4000-8000-000000000002', fullName: 'Theo Brandt', sex: 'male' },
  { user_id: '3f1b2c4d-0000-4000-8000-000000000003', fullName: 'Ines Okafor', sex: 'female' },
] as const;
// A session needs an assessment type; one every clinic may use.
const STANDARD_ASSESSMENT = {
  assessment_id: '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1a00',
  title: 'Standard Check-up',
  objective: 'A routine look at how the patient is doing',
  description: 'Scan at rest, then again after a short walk.',
  tags: [
    { name: 'Resting', description: 'Taken at rest', color: '#00bf00' },
    { name: 'After walking', description: 'Taken after a short walk', color: '#f36e23' },
  ],
  ownership: { global: true as const },
};

function userOf(store: ApiStore, subject: string): string {
  const [user] = store.usersBySubject(subject);
  if (!user) throw new Error(`no app user is linked to ${subject}`);
  return user.uid;
}

const settings = apiSettingsFromEnv();
const store = new ApiStore(openDatabase(settings.databasePath));
seedDevelopmentFixtures(store);

const owner = userOf(store, 'auth0|fixture-clinic-owner');
const clinician = userOf(store, 'auth0|fixture-clinician');
const riverside = store.clinicsWithClinician(clinician)[0];
const now = Date.now();
seedStore(store, {
  clinics: store.clinic(HILLSIDE_CLINIC_ID)
    ? []
    : [{ clinic_id: HILLSIDE_CLINIC_ID, name: 'Hillside Clinic', owner_id: owner, clinicians: [], createdAt: now, updatedAt: now }],
  patients:
    riverside && store.patientsOfClinic(riverside.clinic_id).length === 0
      ? PATIENTS.map((patient, index) => ({ ...patient, clinic_id: riverside.clinic_id, addedAt: now - index * 86_400_000 }))
      : [],
  assessments: store.assessment(STANDARD_ASSESSMENT.assessment_id) ? [] : [STANDARD_ASSESSMENT],
  session_profiles: store.sessionProfile({ global: true }) ? [] : [workspaceProfile(now)],
});
console.log(`[seed] development records ready in ${settings.databasePath}`);
