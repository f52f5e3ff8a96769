import { ADMIN_ROLE } from './config';

// The people a developer or a test can sign in as. There are no passwords:
// the provider's own sign-in page lists them and a press picks one.

export interface FixtureUser {
  /** Stable name used by tests and the sign-in form. */
  key: 'administrator' | 'clinic-owner' | 'clinician' | 'outsider';
  /** Subject of the tokens; the API server links its user records to it. */
  sub: string;
  name: string;
  givenName: string;
  familyName: string;
  email: string;
  /** Value of the global-roles claim: absent, one text, or a list. */
  globalRoles?: string | string[];
  description: string;
}

export const FIXTURE_USERS: readonly FixtureUser[] = [
  {
    key: 'administrator',
    sub: 'auth0|fixture-administrator',
    name: 'Ada Administrator',
    givenName: 'Ada',
    familyName: 'Administrator',
    email: 'ada.administrator@quorvane.test',
    globalRoles: [ADMIN_ROLE],
    description: 'Quorvane administrator',
  },
  {
    key: 'clinic-owner',
    sub: 'auth0|fixture-clinic-owner',
    name: 'Olive Owner',
    givenName: 'Olive',
    familyName: 'Owner',
    email: 'olive.owner@quorvane.test',
    globalRoles: [],
    description: 'Owns a clinic',
  },
  {
    key: 'clinician',
    sub: 'auth0|fixture-clinician',
    name: 'Colin Clinician',
    givenName: 'Colin',
    familyName: 'Clinician',
    email: 'colin.clinician@quorvane.test',
    globalRoles: [],
    description: 'Works in a clinic',
  },
  {
    key: 'outsider',
    sub: 'auth0|fixture-outsider',
    name: 'Otto Outsider',
    givenName: 'Otto',
    familyName: 'Outsider',
    email: 'otto.outsider@quorvane.test',
    description: 'Belongs to no clinic',
  },
];

export function findFixtureUser(sub: string): FixtureUser | undefined {
  return FIXTURE_USERS.find((user) => user.sub === sub);
}

export function fixtureUserByKey(key: FixtureUser['key']): FixtureUser {
  const user = FIXTURE_USERS.find((candidate) => candidate.key === key);
  if (!user) throw new Error(`No fixture user "${key}"`);
  return user;
}
