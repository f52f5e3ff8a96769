// The records the stand-ins start with: who is in which clinic, and a clinic
// with more patients than one table page holds.

export const PRODUCTION_HOSTS = {
  app: 'https://app.quorvane.com',
  identity: 'https://auth.quorvane.com',
  api: 'https://api.quorvane.com',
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

export function seedFixtures(now: number) {
  return {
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
