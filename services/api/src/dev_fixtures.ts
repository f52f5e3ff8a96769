import type { ApiStore, StoredUser } from './store/api_store';

// The people the local identity provider lets a developer sign in as, linked
// to app-database users so the web client has someone to be after sign-in.
// Applied once, to an empty database, when the server runs for development.

const OWNER_UID = '8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b01';
const CLINICIAN_UID = '8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b02';
const CLINIC_ID = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';

const DEVELOPMENT_USERS: StoredUser[] = [
  {
    uid: '8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b00',
    auth0: 'auth0|fixture-administrator',
    email: 'ada.administrator@quorvane.test',
    firstName: 'Ada',
    lastName: 'Administrator',
    createdAt: 0,
  },
  {
    uid: OWNER_UID,
    auth0: 'auth0|fixture-clinic-owner',
    email: 'olive.owner@quorvane.test',
    firstName: 'Olive',
    lastName: 'Owner',
    createdAt: 0,
  },
  {
    uid: CLINICIAN_UID,
    auth0: 'auth0|fixture-clinician',
    email: 'colin.clinician@quorvane.test',
    firstName: 'Colin',
    lastName: 'Clinician',
    createdAt: 0,
  },
  {
    uid: '8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b03',
    auth0: 'auth0|fixture-outsider',
    email: 'otto.outsider@quorvane.test',
    firstName: 'Otto',
    lastName: 'Outsider',
    createdAt: 0,
  },
];

export function seedDevelopmentFixtures(store: ApiStore): void {
  if (store.allUsers().length > 0) return;
  const now = Date.now();
  store.transaction(() => {
    for (const user of DEVELOPMENT_USERS) store.insertUser({ ...user, createdAt: now });
    store.insertClinic({
      clinic_id: CLINIC_ID,
      name: 'Riverside Clinic',
      owner_id: OWNER_UID,
      clinicians: [CLINICIAN_UID],
      createdAt: now,
      updatedAt: now,
    });
  });
}
