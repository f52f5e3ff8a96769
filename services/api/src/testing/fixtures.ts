import type { SeedFixtures } from '../control_surface';

// One small clinic world for tests: an administrator, a clinic with its owner
// and a clinician, an outsider who belongs to no clinic, one patient with a
// session and a scan, and an assessment offering one tag.

export const SUBJECTS = {
  administrator: 'auth0|test-administrator',
  owner: 'auth0|test-owner',
  clinician: 'auth0|test-clinician',
  outsider: 'auth0|test-outsider',
} as const;

export const IDS = {
  administrator: '00000000-0000-4000-8000-000000000001',
  owner: '00000000-0000-4000-8000-000000000002',
  clinician: '00000000-0000-4000-8000-000000000003',
  outsider: '00000000-0000-4000-8000-000000000004',
  patient: '00000000-0000-4000-8000-000000000005',
  clinic: '10000000-0000-4000-8000-000000000001',
  otherClinic: '10000000-0000-4000-8000-000000000002',
  assessment: '20000000-0000-4000-8000-000000000001',
  globalAssessment: '20000000-0000-4000-8000-000000000002',
  session: '30000000-0000-4000-8000-000000000001',
  scan: '40000000-0000-4000-8000-000000000001',
  zonesGroup: '50000000-0000-4000-8000-000000000001',
  globalZonesGroup: '50000000-0000-4000-8000-000000000002',
  unknown: '99999999-0000-4000-8000-000000000009',
} as const;

export const MEASUREMENT_SETTINGS = {
  num_front_leads: 7,
  num_back_leads: 7,
  num_samples_per_pair: 5,
  commutation_delay_ms: 22,
  inter_sample_delay_ms: 100,
  input_bus_voltage: 3.3,
  voltage_measurement_scale_factor: 0.001,
  shunt_resistor: 140,
};

export function dataMatrix(base = 100) {
  return {
    matrix: Array.from({ length: 7 }, (_, front) =>
      Array.from({ length: 7 }, (_, back) =>
        Array.from({ length: 5 }, (_, sample) => ({ sample_value: base + front + back + sample })),
      ),
    ),
    measurement_settings: MEASUREMENT_SETTINGS,
  };
}

export function zonesGroup(ownership: { global: true } | { clinic_id: string }, id: string = IDS.zonesGroup) {
  return {
    zones_group_name: 'Torso',
    zones_group_id: id,
    zone_definitions: [
      {
        zone_name: 'Upper left',
        zone_id: '51000000-0000-4000-8000-000000000001',
        color: '#F36E23',
        zone_equation: {
          type: 'pair_mean' as const,
          id: '52000000-0000-4000-8000-000000000001',
          front_index: 0,
          back_index: 1,
        },
      },
    ],
    ownership,
    created_at: 1_000,
    updated_at: 2_000,
  };
}

export function profileTabs(tabName = 'New Tab') {
  const tileId = '60000000-0000-4000-8000-000000000002';
  return [
    {
      tab_name: tabName,
      tab_id: '60000000-0000-4000-8000-000000000001',
      layout: {
        tiles: [{ tile_id: tileId, component_id: 'SELECT_COMPONENT' as const, component_options: {} }],
        mosaic_layout: tileId,
      },
    },
  ];
}

export const WORLD: SeedFixtures = {
  users: [
    { uid: IDS.administrator, auth0: SUBJECTS.administrator, email: 'admin@quorvane.test', createdAt: 1 },
    { uid: IDS.owner, auth0: SUBJECTS.owner, email: 'owner@quorvane.test', createdAt: 2 },
    { uid: IDS.clinician, auth0: SUBJECTS.clinician, createdAt: 3 },
    { uid: IDS.outsider, auth0: SUBJECTS.outsider, createdAt: 4 },
    { uid: IDS.patient, firstName: 'Pat', lastName: 'Ient', createdAt: 5 },
  ],
  clinics: [
    {
      clinic_id: IDS.clinic,
      name: 'Riverside Clinic',
      owner_id: IDS.owner,
      clinicians: [IDS.clinician],
      createdAt: 10,
      updatedAt: 10,
    },
    { clinic_id: IDS.otherClinic, name: 'Hillside Clinic', owner_id: IDS.outsider, createdAt: 11, updatedAt: 11 },
  ],
  patients: [{ user_id: IDS.patient, clinic_id: IDS.clinic, addedAt: 20, fullName: 'Pat Ient', sex: 'female' }],
  assessments: [
    {
      assessment_id: IDS.assessment,
      title: 'Baseline',
      objective: 'First look',
      tags: [{ name: 'Resting' }],
      ownership: { clinic_id: IDS.clinic },
    },
    { assessment_id: IDS.globalAssessment, title: 'Standard', objective: 'Everyone', ownership: { global: true } },
  ],
  sessions: [
    {
      session_id: IDS.session,
      created_at: 30,
      user_id: IDS.clinician,
      patient_id: IDS.patient,
      clinic_id: IDS.clinic,
      assessment_id: IDS.assessment,
    },
  ],
  scans: [
    {
      data: dataMatrix(),
      uploaded_at: 40,
      measurement_time: 40,
      patient_id: IDS.patient,
      clinic_id: IDS.clinic,
      user_id: IDS.clinician,
      scan_id: IDS.scan,
      session_id: IDS.session,
    },
  ],
  session_profiles: [
    {
      profile_id: '60000000-0000-4000-8000-000000000009',
      profile_name: 'Default Profile',
      tabs: profileTabs('Scan Viewer'),
      ownership: { global: true },
      created_at: 50,
      updated_at: 50,
    },
  ],
  zones_groups: [zonesGroup({ clinic_id: IDS.clinic }), zonesGroup({ global: true }, IDS.globalZonesGroup)],
};
