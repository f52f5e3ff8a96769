import { mkdirSync } from 'node:fs';
import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { CLINICS, USERS, patientId } from './fixtures.ts';
import {
  APP, apiRequests, clearApiRequests, goInApp, setApiFaults, shownFromNow, signedInPages, standIn, toast,
} from './harness.ts';

// Records of this file only: two assessments for the Riverside clinic, and a
// past session (with one scan) of patient 03 that is older than the time a
// session stays open for scanning.
const ASSESSMENTS = {
  standard: { assessment_id: '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1a01', title: 'Standard Check-up', objective: 'A routine look at the patient', description: 'Scan once at rest.', tags: [{ name: 'Resting', description: 'At rest', color: '#00bf00' }], ownership: { global: true } },
  gluten: { assessment_id: '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1a02', title: 'Gluten Sensitivity', objective: 'Assess sensitivity to gluten', ownership: { clinic_id: CLINICS.riverside } },
};
const OLD_SESSION = '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1b01';
const OLD_SCAN = '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1c01';
const FIVE_HOURS = 5 * 3_600_000;

function matrix() {
  return {
    matrix: Array.from({ length: 7 }, () => Array.from({ length: 7 }, () => Array.from({ length: 5 }, (_, s) => ({ sample_value: 1000 + s })))),
    measurement_settings: {
      num_front_leads: 7, num_back_leads: 7, num_samples_per_pair: 5, commutation_delay_ms: 22, inter_sample_delay_ms: 100,
      input_bus_voltage: 3.3, voltage_measurement_scale_factor: 0.001, shunt_resistor: 140,
    },
  };
}

beforeAll(async () => {
  const created = Date.now() - FIVE_HOURS;
  const seeded = await fetch(`${standIn('apiUrl')}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      assessments: Object.values(ASSESSMENTS),
      sessions: [{ session_id: OLD_SESSION, created_at: created, user_id: USERS.clinician.uid, patient_id: patientId(3), clinic_id: CLINICS.riverside, assessment_id: ASSESSMENTS.standard.assessment_id }],
      scans: [{ data: matrix(), uploaded_at: created + 60_000, measurement_time: created + 30_000, patient_id: patientId(3), clinic_id: CLINICS.riverside, user_id: USERS.clinician.uid, scan_id: OLD_SCAN, session_id: OLD_SESSION }],
      tags: [{ scan_tag_ref_id: '6e1f0a2b-0c3d-4e5f-8a6b-7c8d9e0f1d01', assessment_id: ASSESSMENTS.standard.assessment_id, tag_name: 'Resting', scan_id: OLD_SCAN, session_id: OLD_SESSION, user_id: USERS.clinician.uid, clinic_id: CLINICS.riverside, tag_time: created + 90_000, uploaded_at: created + 91_000 }],
    }),
  });
  if (!seeded.ok) throw new Error(`seeding failed: ${await seeded.text()}`);
});

const signedInAt = signedInPages();

interface StoreState {
  session_id?: string;
  patient_id?: string;
  clinic_id?: string;
  patient_name?: string;
  patient_sex?: string;
  prepared_session_id?: string;
  view_session_only: boolean;
  assessment_details?: { title: string };
  uploaded_scan_refs: { scan_id: string; scan_index: number; tags?: string[] }[];
  session_tab_profiles: { tab_name: string }[];
}

/** The scan-session slice of the page's state store, read from the store provider the page renders. */
async function sessionStore(page: Page): Promise<StoreState> {
  return page.evaluate(() => {
    const root = document.getElementById('root') as unknown as Record<string, unknown>;
    const key = Object.keys(root).find((name) => name.startsWith('__reactContainer$'));
    type Fiber = { memoizedProps?: { store?: { getState: () => Record<string, unknown> } }; child?: Fiber; sibling?: Fiber };
    const stack: Fiber[] = key ? [root[key] as Fiber] : [];
    while (stack.length > 0) {
      const fiber = stack.pop()!;
      const store = fiber.memoizedProps?.store;
      if (store && typeof store.getState === 'function') return store.getState()['scan-session-manager'] as StoreState;
      if (fiber.child) stack.push(fiber.child);
      if (fiber.sibling) stack.push(fiber.sibling);
    }
    throw new Error('No state store found on the page');
  });
}

async function choose(page: Page, selectId: string, label: string): Promise<void> {
  await page.locator(`#${selectId}`).click();
  await page.getByRole('menuitemcheckbox').filter({ has: page.getByText(label, { exact: true }) }).click();
  await page.keyboard.press('Escape');
}

/** Pictures of a screen at the two window sizes, when a folder for them is named. */
async function screenshots(page: Page, name: string): Promise<void> {
  const folder = process.env.QUORVANE_SCREENSHOT_DIR;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  for (const [width, height] of [[1280, 800], [800, 600]] as const) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(400);
    await page.screenshot({ path: `${folder}/${name}-${width}x${height}.png`, fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

/** Whether the element lies within the window and, when given, off the toast ("in view"); where it lies otherwise. */
async function inWindowClearOf(page: Page, element: Locator, cover?: Locator): Promise<string> {
  const box = await element.boundingBox();
  const window = page.viewportSize();
  if (!box || !window) return 'not drawn';
  if (box.y < 0 || box.y + box.height > window.height) return `outside the window at y ${Math.round(box.y)}..${Math.round(box.y + box.height)}`;
  const over = cover && (await cover.count()) > 0 ? await cover.first().boundingBox() : null;
  const overlaps = over && box.x < over.x + over.width && over.x < box.x + box.width && box.y < over.y + over.height && over.y < box.y + box.height;
  return overlaps ? 'under the toast' : 'in view';
}

const served = async (path: string) => (await apiRequests()).filter((entry) => entry.paths.includes(path));

describe('starting a scan session', () => {
  it('goes from the patients browser through the wizard to the loader, storing one session and one set of biometrics despite a failed first try', async () => {
    const page = await signedInAt('Colin Clinician', `/patients?clinic_id=${CLINICS.riverside}`);
    await page.getByRole('cell', { name: 'Patient 02' }).click();
    const patientQuery = `clinic_id=${CLINICS.riverside}&patient_id=${patientId(2)}&patient_name=Patient+02&patient_sex=male`;
    await page.waitForURL(`${APP}/patient?${patientQuery}`);
    await page.getByText('Patient 02', { exact: true }).waitFor();
    // The web build offers only the past sessions; the wizard is the desktop build's link.
    expect(await page.getByRole('link', { name: 'View past sessions' }).getAttribute('href')).toBe(`/past_scan_sessions?${patientQuery}`);
    expect(await page.getByRole('link', { name: 'Start scan session' }).count()).toBe(0);
    await screenshots(page, 'patient-overview');

    await goInApp(page, `/start_scan_session?${patientQuery}`);
    await page.getByText('Has the patient experienced any significant changes to the following information?').waitFor();
    // A section switched on and left empty is refused at its own step, with one toast;
    // in the desktop window's 800 x 600 the refused field comes into view, clear of the toast.
    await page.setViewportSize({ width: 800, height: 600 });
    // The step's last section, which lies below the window while its Next button is in view.
    await page.locator('#change_in_allergies-switch').click();
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await expect.poll(() => toast(page, 'Form invalid. Cannot proceed yet').count()).toBe(1);
    expect(await toast(page, 'Form has errors').count()).toBe(0);
    const refused = page.getByText('Required', { exact: true }).first();
    await refused.waitFor();
    await expect.poll(() => inWindowClearOf(page, refused, toast(page, 'Form invalid. Cannot proceed yet'))).toBe('in view');
    await page.setViewportSize({ width: 1280, height: 800 });
    await screenshots(page, 'wizard-health-refused');
    await page.locator('#weight_shift-switch').click();
    await page.locator('#weight').fill('80.5');
    await choose(page, 'weight_units', 'Pounds (lbs)');
    await choose(page, 'has_allergies', 'Gluten');
    await screenshots(page, 'wizard-health');
    // Left at the foot of the long first step, the window shows the second from its top, title and all.
    await page.setViewportSize({ width: 800, height: 600 });
    // Pressed where it stands, without the scroll to it that a pointer's click would bring.
    await page.evaluate(() => {
      window.scrollTo(0, document.documentElement.scrollHeight);
      document.querySelector<HTMLButtonElement>('[data-stepper-next]')!.click();
    });
    await page.getByText('Step 2 of 3').waitFor();
    const slideshowTitle = page.getByText('Electrode Application').first();
    await slideshowTitle.waitFor();
    await expect.poll(() => inWindowClearOf(page, slideshowTitle)).toBe('in view');
    await page.setViewportSize({ width: 1280, height: 800 });

    // Back and Next again keep everything the step held.
    await page.locator('#electrodes_attached').click();
    await page.getByRole('button', { name: 'Back', exact: true }).click();
    await page.getByText('Step 1 of 3').waitFor();
    expect(await page.locator('#weight').inputValue()).toBe('80.5');
    expect(await page.locator('#weight_units').textContent()).toContain('Pounds (lbs)');
    expect(await page.locator('#has_allergies').textContent()).toContain('Gluten');
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByText('Step 2 of 3').waitFor();
    expect(await page.locator('#electrodes_attached').getAttribute('aria-checked')).toBe('true');
    await page.locator('#electrodes_attached').click();

    await page.getByText('Electrode Application').waitFor();
    await page.getByRole('button', { name: 'Next slide' }).click();
    await page.getByText('Electrode Placement Locations').waitFor();
    expect(await page.getByRole('img', { name: 'Where to place the 7 front and 7 back electrodes on the patient.' }).count()).toBe(1);
    await screenshots(page, 'wizard-electrodes');
    // The first step's refusal may still be showing: this step's is the one without its mark.
    const refusals = await shownFromNow(toast(page, 'Form invalid. Cannot proceed yet'));
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await expect.poll(() => refusals.count()).toBe(1);
    await page.locator('#electrodes_attached').click();
    await page.getByRole('button', { name: 'Next', exact: true }).click();

    await choose(page, 'selected_assessment_id', 'Standard Check-up');
    await page.getByText('Publicly available to all quorvane users 🌎').waitFor();
    await screenshots(page, 'wizard-assessment');

    await clearApiRequests();
    await setApiFaults({ 'scan_sessions.create_scan_session': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
    try {
      await page.getByRole('button', { name: 'Submit' }).click();
      await expect.poll(() => toast(page, 'Failed to start new scan session').count()).toBe(1);
    } finally {
      await setApiFaults({});
    }
    expect(new URL(page.url()).pathname).toBe('/start_scan_session');
    await page.getByRole('button', { name: 'Submit' }).click();
    // Told before the loader runs: its toast may be gone by the time the workspace opens.
    await expect.poll(() => toast(page, 'Scan session created successfully').count()).toBe(1);
    await page.waitForURL(/\/scan_session\?/);

    const biometrics = await served('biometrics.create');
    expect(biometrics).toHaveLength(1);
    expect(biometrics[0]!.tokenScopes).toContain('upload:biometrics');
    const creates = await served('scan_sessions.create_scan_session');
    expect(creates).toHaveLength(2);
    const loaded = await served('scan_sessions.get_scan_session');
    expect(loaded).toHaveLength(1);
    // The loader's five reads travel together, with one token for the scopes they name.
    const reads = await served('assessments.get');
    expect(reads).toHaveLength(1);
    expect(reads[0]!.paths).toEqual(expect.arrayContaining(['scans.query', 'scan_tags.list_tags', 'scan_sessions.read_notes', 'scan_sessions.load_session_profile']));
    expect(reads[0]!.tokenScopes).toEqual(expect.arrayContaining(['read:assessments', 'read:scan']));

    const landed = new URL(page.url());
    const session_id = landed.searchParams.get('session_id');
    expect([...landed.searchParams.keys()]).toEqual(['session_id', 'clinic_id', 'patient_id', 'patient_name', 'patient_sex']);
    const store = await sessionStore(page);
    expect(store).toMatchObject({
      session_id, prepared_session_id: session_id, clinic_id: CLINICS.riverside, patient_id: patientId(2),
      patient_name: 'Patient 02', patient_sex: 'male', view_session_only: false,
      assessment_details: { title: 'Standard Check-up' }, uploaded_scan_refs: [],
    });
    expect(store.session_tab_profiles.map((tab) => tab.tab_name)).toEqual(['New Tab']);

    // Exactly one session on the server, listed on the patient's past sessions.
    await goInApp(page, `/past_scan_sessions?${patientQuery}`);
    await page.getByRole('cell', { name: 'Standard Check-up' }).waitFor();
    expect(await page.getByRole('row').count()).toBe(2);
  });
});

describe('past sessions', () => {
  it('opens a session older than the limit view-only, with its scan and its tag', async () => {
    const page = await signedInAt('Colin Clinician', `/patients?clinic_id=${CLINICS.riverside}`);
    await goInApp(page, `/past_scan_sessions?clinic_id=${CLINICS.riverside}&patient_id=${patientId(3)}&patient_name=Patient+03`);
    await page.getByRole('cell', { name: 'Standard Check-up' }).waitFor();
    await screenshots(page, 'past-sessions');
    await page.getByRole('cell', { name: 'Standard Check-up' }).click();
    // Told before the workspace's code has arrived: its toast may be gone by the time the workspace opens.
    await expect.poll(() => toast(page, 'Note: Scan session has expired; cannot add new scans to it').count()).toBe(1);
    await page.waitForURL(/\/scan_session\?/);
    expect(new URL(page.url()).searchParams.get('session_id')).toBe(OLD_SESSION);
    const store = await sessionStore(page);
    expect(store).toMatchObject({ session_id: OLD_SESSION, prepared_session_id: OLD_SESSION, view_session_only: true });
    expect(store.uploaded_scan_refs).toEqual([expect.objectContaining({ scan_id: OLD_SCAN, scan_index: 0, tags: ['Resting'] })]);
  });
});
