// The records the stand-ins start with: who is in which clinic, and a clinic
// with more patients than one table page holds.

export const PRODUCTION_HOSTS = {
  app: 'https://app.quorvane.com',
  identity: 'https://auth.quorvane.com',
  api: 'https://api.quorvane.com',
  inference: 'https://inference.quorvane.com',
} as const;

export const API_AUDIENCE = PRODUCTION_HOSTS.api;

export const CLINICS = {
  riverside: '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10',
  hillside: '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e11',
} as const;

const uid = (n: number) => `8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b${String(n).padStart(2, '0')}`;

export const USERS = {
  administrator: { uid: uid(0), auth0: 'auth0|fixture-administrator', name: 'Ada Administrator' },
  owner: { uid: uid(1), auth0: 'auth0|fixture-clinic-owner', name: 'Olive Owner' },
  clinician: { uid: uid(2), auth0: 'auth0|fixture-clinician', name: 'Colin Clinician' },
  outsider: { uid: uid(3), auth0: 'auth0|fixture-outsider', name: 'Otto Outsider' },
} as const;

export const RIVERSIDE_PATIENT_COUNT = 25;

export function patientId(n: number): string {
  return `3f1b2c4d-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

/** A stored scan of Patient 01 at Riverside: pair (f, b) reads 1000 + 100 f + 10 b, each of five samples 2 apart. */
export const STORED_SCAN = {
  scan_id: '6b2d8e11-3c5a-4f70-9d21-0a1b2c3d4e5f',
  clinic_id: CLINICS.riverside,
  patient_id: patientId(1),
};

export function scanMatrix(meanOf: (front: number, back: number) => number, start = 1_700_000_000_000) {
  return {
    matrix: Array.from({ length: 7 }, (_, f) =>
      Array.from({ length: 7 }, (_, b) =>
        Array.from({ length: 5 }, (_, s) => ({ sample_value: meanOf(f, b) + (s - 2) * 2, timestamp_ms: start + (f * 7 + b) * 500 + s * 100 })),
      ),
    ),
    measurement_settings: {
      num_front_leads: 7, num_back_leads: 7, num_samples_per_pair: 5, commutation_delay_ms: 22, inter_sample_delay_ms: 100,
      input_bus_voltage: 4.98, voltage_measurement_scale_factor: 0.001, shunt_resistor: 140,
    },
  };
}

export function seedFixtures(now: number) {
  return {
    scans: [
      {
        ...STORED_SCAN,
        data: scanMatrix((f, b) => 1000 + 100 * f + 10 * b),
        measurement_time: now - 3_600_000,
        uploaded_at: now - 3_590_000,
        user_id: USERS.clinician.uid,
      },
    ],
    users: Object.values(USERS).map(({ uid: id, auth0, name }) => ({
      uid: id,
      auth0,
      firstName: name.split(' ')[0],
      lastName: name.split(' ')[1],
      createdAt: now,
    })),
    clinics: [
      {
        clinic_id: CLINICS.riverside,
        name: 'Riverside Clinic',
        owner_id: USERS.owner.uid,
        clinicians: [USERS.clinician.uid],
        createdAt: now,
        updatedAt: now,
      },
      {
        clinic_id: CLINICS.hillside,
        name: 'Hillside Clinic',
        owner_id: USERS.owner.uid,
        clinicians: [],
        createdAt: now,
        updatedAt: now,
      },
    ],
    patients: Array.from({ length: RIVERSIDE_PATIENT_COUNT }, (_, index) => ({
      user_id: patientId(index + 1),
      clinic_id: CLINICS.riverside,
      addedAt: now - index * 60_000,
      fullName: `Patient ${String(index + 1).padStart(2, '0')}`,
      ...(index % 5 !== 4 && { sex: index % 2 === 0 ? 'female' : 'male' }),
    })),
  };
}
