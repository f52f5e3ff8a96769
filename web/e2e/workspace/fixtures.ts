// The records the workspace tests start with, beside the clinics, users and
// patients of the screens' tests.
import { CLINICS, USERS, patientId, seedFixtures } from '../app/fixtures.ts';

export { CLINICS, USERS, patientId };

/** Where the desktop build's pages are served from (the Windows shell's local origin). */
export const DESKTOP_ORIGIN = 'https://quorvane.localhost';

export const ASSESSMENT = {
  assessment_id: '6b1d3e5f-7a9c-4b2d-8e4f-0a1b2c3d4e5f',
  title: 'Baseline Check',
  objective: 'See how the patient is today',
  tags: [{ name: 'Baseline' }, { name: 'After treatment' }],
  ownership: { global: true as const },
};

export function workspaceSeed(now: number) {
  return { ...seedFixtures(now), assessments: [ASSESSMENT] };
}
