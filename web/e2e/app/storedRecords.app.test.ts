import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { CLINICS, USERS, patientId, scanMatrix } from './fixtures.ts';
import { apiStore, goInApp, signedInPages, toast } from './harness.ts';

// Records stored before today's rules, written straight into this file's API
// server: a clinic named "AB", an assessment titled "X", a session from
// before 1970, a scan with a null sample, a zone "Knee." and a tag "Rest!".
// Every screen that lists them shows the rest and says how many it could not
// show; the session whose assessment predates the rules still opens.

const id = (n: number) => `7d3e0000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const IDS = {
  oldClinic: id(1),
  baseline: id(2),
  oldAssessment: id(3),
  session: id(4),
  oldSession: id(5),
  scan: id(6),
  oldScan: id(7),
  zones: id(8),
  oldZones: id(9),
};
const patient = patientId(1);
const patientQuery = `clinic_id=${CLINICS.riverside}&patient_id=${patient}&patient_name=Patient+01`;

beforeAll(() => {
  const store = apiStore();
  const now = Date.now();
  const clinician = USERS.clinician.uid;
  store.insertClinic({ clinic_id: IDS.oldClinic, name: 'AB', owner_id: USERS.owner.uid, clinicians: [clinician], createdAt: now, updatedAt: now });
  store.insertUser({ uid: id(10), email: 'before-the-rules@quorvane.test', createdAt: -5 });
  store.insertAssessment({ assessment_id: IDS.baseline, title: 'Baseline', objective: 'A first look', tags: [{ name: 'Resting' }], ownership: { clinic_id: CLINICS.riverside } });
  store.insertAssessment({ assessment_id: IDS.oldAssessment, title: 'X', objective: 'Older rules', ownership: { clinic_id: CLINICS.riverside } });
  store.insertSession({ session_id: IDS.session, created_at: now - 600_000, user_id: clinician, patient_id: patient, clinic_id: CLINICS.riverside, assessment_id: IDS.oldAssessment });
  store.insertSession({ session_id: IDS.oldSession, created_at: -86_400_000, user_id: clinician, patient_id: patient, clinic_id: CLINICS.riverside, assessment_id: IDS.baseline });
  const scan = { patient_id: patient, clinic_id: CLINICS.riverside, user_id: clinician, session_id: IDS.session };
  store.insertScan({ ...scan, scan_id: IDS.scan, data: scanMatrix((f, b) => 1000 + 100 * f + 10 * b) as never, uploaded_at: now - 500_000, measurement_time: now - 510_000 });
  const broken = scanMatrix(() => 1000);
  (broken.matrix[0]![0]![0] as { sample_value: unknown }).sample_value = null;
  store.insertScan({ ...scan, scan_id: IDS.oldScan, data: broken as never, uploaded_at: now - 400_000, measurement_time: now - 410_000 });
  const tag = { assessment_id: IDS.oldAssessment, scan_id: IDS.scan, session_id: IDS.session, user_id: clinician, clinic_id: CLINICS.riverside, tag_time: now - 300_000, uploaded_at: now - 299_000 };
  store.insertTagRef({ ...tag, scan_tag_ref_id: id(11), tag_name: 'Rest!' });
  store.insertTagRef({ ...tag, scan_tag_ref_id: id(12), tag_name: 'Resting' });
  const zone = (zone_name: string, n: number) => ({ zone_name, zone_id: id(20 + n), color: '#F36E23', zone_equation: { type: 'pair_mean' as const, id: id(30 + n), front_index: 0, back_index: 1 } });
  store.saveZonesGroup({ zones_group_id: IDS.zones, zones_group_name: 'Torso', zone_definitions: [zone('Chest', 1)], ownership: { clinic_id: CLINICS.riverside }, created_at: now, updated_at: now });
  store.saveZonesGroup({ zones_group_id: IDS.oldZones, zones_group_name: 'Legs', zone_definitions: [zone('Knee.', 2), zone('Shin', 3)], ownership: { clinic_id: CLINICS.riverside }, created_at: now, updated_at: now });
});

const signedInAt = signedInPages();

/** Pictures of a screen in the desktop window's size and a laptop's, when a folder for them is named. */
async function screenshots(page: Page, name: string): Promise<void> {
  const folder = process.env.QUORVANE_SCREENSHOT_DIR;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  for (const [width, height] of [[800, 600], [1366, 768]] as const) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(400);
    await page.screenshot({ path: `${folder}/${name}-${width}x${height}.png`, fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** The notice's title, with the sentence that says why beside it. */
async function notice(page: Page, title: string, kind: string): Promise<void> {
  const alert = page.getByRole('alert').filter({ hasText: title });
  await alert.waitFor();
  expect(await alert.textContent()).toContain(`Its stored record does not meet the rules for ${kind} records.`);
}

describe('records stored before the rules', () => {
  it("the clinician's screens show the rest and say what they could not show", async () => {
    // One of the clinician's two clinics cannot be shown: the sign-in lands on the dashboard, not in the other clinic,
    // and the account's clinic table says so.
    const page = await signedInAt('Colin Clinician', '/dashboard');
    await goInApp(page, '/account');
    await notice(page, '1 clinic could not be shown', 'clinic');
    await page.getByRole('cell', { name: 'Riverside Clinic' }).waitFor();
    await screenshots(page, 'account-clinics');

    await goInApp(page, `/clinic_settings?clinic_id=${IDS.oldClinic}`);
    await notice(page, 'This clinic does not meet the rules', 'clinic');
    await page.getByText('AB', { exact: true }).first().waitFor();
    await screenshots(page, 'clinic-settings-old-clinic');

    await goInApp(page, `/clinic_settings?clinic_id=${CLINICS.riverside}&settings_view=Assessments`);
    await notice(page, '1 assessment could not be shown', 'assessment');
    await page.getByText('Baseline').first().waitFor();
    await screenshots(page, 'clinic-settings-assessments');

    await goInApp(page, `/clinic_settings?clinic_id=${CLINICS.riverside}&settings_view=Zones`);
    await notice(page, '1 zones group could not be shown', 'zones group');
    await page.getByRole('cell', { name: 'Torso' }).waitFor();
    await screenshots(page, 'clinic-settings-zones');

    await goInApp(page, `/zones_editor?clinic_id=${CLINICS.riverside}&zones_group_id=${IDS.oldZones}`);
    await notice(page, 'This zones group does not meet the rules', 'zones group');
    expect(await page.getByRole('textbox', { name: 'Zone 1 name' }).inputValue()).toBe('Knee.');
    expect(await page.getByRole('button', { name: 'Save' }).isDisabled()).toBe(true);
    await screenshots(page, 'zones-editor-old-group');

    await goInApp(page, `/past_scan_sessions?${patientQuery}`);
    await notice(page, '1 session could not be shown', 'session');
    expect(await page.getByRole('row').count()).toBe(2);
    await screenshots(page, 'past-sessions');

    // The session whose assessment predates the rules opens, with its good scan and tag.
    await page.getByRole('row').nth(1).click();
    await page.waitForURL(/\/scan_session\?/);
    for (const text of [
      "The session's assessment could not be shown. Its stored record does not meet the rules for assessment records. Its scans are shown without it.",
      "1 scan could not be shown. Its stored record does not meet the rules for scan records. The session's other scans are shown.",
      "1 tag could not be shown. Its stored record does not meet the rules for scan tag records. The session's other tags are shown.",
    ]) {
      await expect.poll(() => toast(page, text).count()).toBe(1);
    }
    expect(new URL(page.url()).searchParams.get('session_id')).toBe(IDS.session);
    await screenshots(page, 'workspace-old-records');
  });

  it("the administrators' lists show the rest and say what they could not show", async () => {
    const page = await signedInAt('Ada Administrator', '/dashboard');
    await goInApp(page, '/admin/manage_clinics');
    await notice(page, '1 clinic could not be shown', 'clinic');
    await page.getByRole('cell', { name: 'Hillside Clinic' }).waitFor();
    await screenshots(page, 'admin-clinics');

    await goInApp(page, '/admin/manage_users');
    await notice(page, '1 user could not be shown', 'user');
    await screenshots(page, 'admin-users');
  });
});
