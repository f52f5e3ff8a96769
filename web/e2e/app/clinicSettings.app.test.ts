import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { CLINICS, PRODUCTION_HOSTS, seedFixtures, USERS } from './fixtures.ts';
import { APP, apiRequests, clearApiRequests, goInApp, setApiFaults, shownFromNow, signedInPages, standIn, toast } from './harness.ts';

// These tests change who belongs to which clinic; the shared records are put
// back afterwards, so the other screens' tests find them as seeded.

const LAKESIDE = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e12';
const HILLSIDE_GROUP = '6b000000-0000-4000-8000-000000000001';
const GLOBAL_GROUP = '6b000000-0000-4000-8000-000000000002';
const OTHER_ZONE_IDS = ['6b000000-0000-4000-8000-0000000000a1', '6b000000-0000-4000-8000-0000000000a2', '6b000000-0000-4000-8000-0000000000a3'];

function storedGroup(zones_group_id: string, name: string, ownership: object, zone_n: number) {
  return {
    zones_group_id,
    zones_group_name: name,
    ownership,
    created_at: 1_000,
    updated_at: 2_000,
    zone_definitions: [
      { zone_id: OTHER_ZONE_IDS[zone_n], zone_name: 'Liver', color: '#123456', zone_equation: { type: 'scalar', id: OTHER_ZONE_IDS[2], value: 3 } },
    ],
  };
}

async function control(path: string, body?: unknown): Promise<void> {
  const response = await fetch(`${standIn('apiUrl')}/__test/${path}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    ...(body !== undefined && { body: JSON.stringify(body) }),
  });
  if (!response.ok) throw new Error(`${path} failed: ${await response.text()}`);
}

beforeAll(async () => {
  const now = Date.now();
  await control('seed', {
    clinics: [{ clinic_id: LAKESIDE, name: 'Lakeside Clinic', owner_id: USERS.owner.uid, clinicians: [], createdAt: now, updatedAt: now }],
    zones_groups: [
      storedGroup(HILLSIDE_GROUP, 'Hillside Liver', { clinic_id: CLINICS.hillside }, 0),
      storedGroup(GLOBAL_GROUP, 'Everyone Liver', { global: true }, 1),
    ],
  });
});
afterAll(async () => {
  await control('reset');
  await control('seed', seedFixtures(Date.now()));
});

const signedIn = signedInPages();

const settings = (clinic_id: string, view?: string) =>
  `/clinic_settings?clinic_id=${clinic_id}${view === undefined ? '' : `&settings_view=${view}`}`;
const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const dialog = (page: Page) => page.getByRole('dialog');

async function submitClinicianId(page: Page, id: string, submit: string): Promise<void> {
  await dialog(page).locator('#clinician_id').fill(id);
  await dialog(page).getByRole('button', { name: submit }).click();
}

describe('clinic settings', () => {
  it('an owner adds a clinician and hands the clinic over; the new owner then has the owner\'s actions and the old one none', async () => {
    const olive = await signedIn('Olive Owner', '/dashboard');
    await goInApp(olive, settings(LAKESIDE));
    await olive.getByText('General Settings:').waitFor();
    await olive.getByText('Lakeside Clinic').first().waitFor();
    expect(await button(olive, 'General').getAttribute('aria-current')).toBe('page');

    await button(olive, 'Users').click();
    await olive.waitForURL(`${APP}${settings(LAKESIDE, 'Users')}`);
    await olive.getByText(`${USERS.owner.uid} (you)`).waitFor();
    await olive.getByText('None', { exact: true }).waitFor();
    expect(await button(olive, 'Transfer clinic ownership').count()).toBe(0);

    // A clinician id that is no UUID never reaches the server.
    await clearApiRequests();
    await button(olive, 'Add a clinician').click();
    await submitClinicianId(olive, 'not-a-uuid', 'Add clinician');
    await dialog(olive).getByText('Invalid uuid').waitFor();
    expect((await apiRequests()).flatMap((request) => request.paths)).not.toContain('clinics.add_clinician');

    await submitClinicianId(olive, USERS.outsider.uid, 'Add clinician');
    await toast(olive, 'Successfully added clinician to clinic').waitFor();
    await olive.getByRole('listitem').filter({ hasText: USERS.outsider.uid }).waitFor();
    expect(await dialog(olive).count()).toBe(0);

    await button(olive, 'Transfer clinic ownership').click();
    await dialog(olive).getByText('Transfer ownership (admin tool)').waitFor();
    await submitClinicianId(olive, USERS.outsider.uid, 'Transfer Ownership');
    await toast(olive, `Successfully transferred ownership to clinician ${USERS.outsider.uid}`).waitFor();
    await olive.waitForURL(`${APP}/account`);

    // The old owner has left the clinic: no details, no actions.
    await goInApp(olive, settings(LAKESIDE, 'Users'));
    await olive.getByText('Failed to query clinic details').waitFor();
    expect(await button(olive, 'Add a clinician').count()).toBe(0);

    // Lakeside is now the new owner's only clinic, so signing in lands on its patients.
    const otto = await signedIn('Otto Outsider', `/patients?clinic_id=${LAKESIDE}`);
    await goInApp(otto, settings(LAKESIDE, 'Users'));
    await otto.getByText(`${USERS.outsider.uid} (you)`).waitFor();
    await button(otto, 'Add a clinician').waitFor();
  });

  it('a clinician who is not the owner is refused an owner\'s action by the server, not only by the screen', async () => {
    const colin = await signedIn('Colin Clinician', `/patients?clinic_id=${CLINICS.riverside}`);
    await goInApp(colin, settings(CLINICS.riverside, 'Users'));
    await colin.getByText(`${USERS.clinician.uid} (you)`).waitFor();
    expect(await button(colin, 'Add a clinician').count()).toBe(0);

    // Make the screen believe Colin owns the clinic: only the server now stands in the way.
    await colin.route(`${PRODUCTION_HOSTS.api}/**`, async (route) => {
      const url = new URL(route.request().url());
      const response = await route.fetch({ url: `${standIn('apiUrl')}${url.pathname}${url.search}` });
      const body = (await response.text()).replaceAll(`"owner_id":"${USERS.owner.uid}"`, `"owner_id":"${USERS.clinician.uid}"`);
      await route.fulfill({ response, body, headers: { ...response.headers(), 'access-control-allow-origin': APP } });
    });
    // A reload empties the cache (signing in again lands on the clinic's patients); the clinic is then read through the rewrite.
    await colin.reload();
    await colin.waitForURL(`${APP}/patients?clinic_id=${CLINICS.riverside}`);
    await goInApp(colin, settings(CLINICS.riverside, 'Users'));
    await button(colin, 'Add a clinician').click();
    await submitClinicianId(colin, USERS.outsider.uid, 'Add clinician');
    // The open dialog hides the rest of the page from the accessibility tree, toasts included.
    await colin.getByText('Failed to add clinician to clinic').waitFor();
    // The dialog keeps the value, and a second press sends it again: the first
    // press's toast may go meanwhile, so the second is told apart by a mark on the first.
    expect(await dialog(colin).locator('#clinician_id').inputValue()).toBe(USERS.outsider.uid);
    const refusals = await shownFromNow(colin.getByText('Failed to add clinician to clinic'));
    await dialog(colin).getByRole('button', { name: 'Add clinician' }).click();
    await refusals.first().waitFor();
    await colin.unrouteAll({ behavior: 'wait' });
    await colin.keyboard.press('Escape');

    await button(colin, 'Transfer clinic ownership').click();
    await submitClinicianId(colin, USERS.clinician.uid, 'Transfer Ownership');
    await colin.getByText('Failed to transfer ownership to clinician').waitFor();
    expect(colin.url()).toBe(`${APP}${settings(CLINICS.riverside, 'Users')}`);
  });
});

describe('clinic assessments', () => {
  it('keeps the create dialog open with what was typed when the server fails, and creates the assessment on a second press', async () => {
    const olive = await signedIn('Olive Owner', '/dashboard');
    await goInApp(olive, settings(CLINICS.hillside, 'Assessments'));
    await olive.getByText('Clinic Assessments:').waitFor();
    await button(olive, 'Create assessment for clinic').click();
    await dialog(olive).getByText('Create assessment for clinic').waitFor();
    await dialog(olive).locator('#title').fill('Gluten Challenge');
    await dialog(olive).locator('#objective').fill('Compare before and after gluten');
    await dialog(olive).locator('#description').fill('Scan fasting, feed gluten, scan again');

    await setApiFaults({ 'assessments.create': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
    try {
      await dialog(olive).getByRole('button', { name: 'Create Assessment' }).click();
      // The open dialog hides the toasts from the accessibility tree.
      await olive.getByText('Error creating assessment').waitFor();
    } finally {
      await setApiFaults({});
    }
    expect(await dialog(olive).count()).toBe(1);
    expect(await dialog(olive).locator('#title').inputValue()).toBe('Gluten Challenge');
    expect(await dialog(olive).locator('#objective').inputValue()).toBe('Compare before and after gluten');
    expect(await dialog(olive).locator('#description').inputValue()).toBe('Scan fasting, feed gluten, scan again');
    expect(await olive.locator('[data-testid="clinic-assessment"]').filter({ hasText: 'Gluten Challenge' }).count()).toBe(0);

    await dialog(olive).getByRole('button', { name: 'Create Assessment' }).click();
    await toast(olive, 'Assessment created successfully').waitFor();
    await dialog(olive).waitFor({ state: 'detached' });
    await olive.locator('[data-testid="clinic-assessment"]').filter({ hasText: 'Gluten Challenge' }).waitFor();
  });
});

const zonesEditor = (query: string) => `/zones_editor?${query}`;

/** Opens a variable box's menu and inserts a new variable through the dialog. */
async function insertVariable(page: Page, box: string, item: string, kind: string, fields: Record<string, string>): Promise<void> {
  await page.getByRole('button', { name: box, exact: true }).click();
  await page.getByRole('menuitem', { name: item }).click();
  await dialog(page).getByText('Modify a zone equation').waitFor();
  await dialog(page).locator('#type').click();
  await page.getByRole('menuitemcheckbox').filter({ has: page.getByText(kind, { exact: true }) }).click();
  for (const [field, value] of Object.entries(fields)) await dialog(page).locator(`#${field}`).fill(value);
  await dialog(page).getByRole('button', { name: 'Insert new variable' }).click();
  await dialog(page).waitFor({ state: 'detached' });
}

const equationText = (page: Page, zone: number) => page.locator(`#zone-${zone}-equation-editor-container`).innerText();

describe('zones editor', () => {
  it('builds a two-variable equation in the block editor, saves the group and lists it in the clinic\'s zone groups', async () => {
    const olive = await signedIn('Olive Owner', '/dashboard');
    await goInApp(olive, settings(CLINICS.hillside, 'Zones'));
    await olive.getByRole('cell', { name: 'Hillside Liver' }).waitFor();
    // The built-in groups are never listed.
    expect(await olive.getByRole('cell', { name: 'Mean', exact: true }).count()).toBe(0);
    await olive.getByRole('link', { name: /Create zones group/ }).click();
    await olive.waitForURL(`${APP}${zonesEditor(`clinic_id=${CLINICS.hillside}`)}`);

    await olive.locator('#zones-group-name-input').fill('Gut Check');
    await button(olive, 'Add a zone').click();
    await button(olive, 'Mean of F1/B1').click();
    expect(await olive.getByRole('menuitem', { name: 'Delete variable' }).getAttribute('aria-disabled')).toBe('true');
    await olive.keyboard.press('Escape');

    await insertVariable(olive, 'Mean of F1/B1', 'Add to variable', 'Sample from electrode pair', { front_index: '2', back_index: '3', sample_index: '1' });
    await insertVariable(olive, 'F2/B3/#1', 'Divide variable', 'Fixed scalar number', { value: '0' });
    expect((await equationText(olive, 0)).replace(/\s+/g, ' ')).toBe('Mean of F1/B1 + F2/B3/#1');

    await button(olive, 'Save').click();
    await toast(olive, 'Successfully saved zones group to database!').waitFor();
    await olive.waitForURL(`${APP}${settings(CLINICS.hillside, 'Zones')}`);
    await olive.getByRole('cell', { name: 'Gut Check' }).waitFor();

    await olive.getByRole('cell', { name: 'Gut Check' }).click();
    await olive.waitForURL(/zones_group_id=/);
    await olive.getByRole('button', { name: 'F2/B3/#1', exact: true }).waitFor();
    expect(await olive.locator('#zones-group-name-input').inputValue()).toBe('Gut Check');
  });

  it('keeps a stored group with its own clinic whatever clinic the address names', async () => {
    const olive = await signedIn('Olive Owner', '/dashboard');
    await goInApp(olive, zonesEditor(`clinic_id=${CLINICS.riverside}&zones_group_id=${HILLSIDE_GROUP}`));
    await olive.locator('#zones-group-name-input').fill('Hillside Liver Two');
    await button(olive, 'Save').click();
    await toast(olive, 'Successfully saved zones group to database!').waitFor();
    await olive.waitForURL(`${APP}${settings(CLINICS.riverside, 'Zones')}`);
    await olive.getByRole('cell', { name: 'Everyone Liver' }).waitFor();
    expect(await olive.getByRole('cell', { name: /Hillside Liver/ }).count()).toBe(0);

    await goInApp(olive, settings(CLINICS.hillside, 'Zones'));
    await olive.getByRole('row').filter({ hasText: 'Hillside Liver Two' }).filter({ hasText: 'This clinic' }).waitFor();
  });

  it('opens a global group read-only for a clinician, and sends them away from another clinic\'s group', async () => {
    const colin = await signedIn('Colin Clinician', `/patients?clinic_id=${CLINICS.riverside}`);
    await goInApp(colin, settings(CLINICS.riverside, 'Zones'));
    await colin.getByRole('cell', { name: 'Everyone Liver' }).click();
    await toast(colin, 'Warning: Only admins can edit global zone groups').waitFor();
    await colin.waitForURL(`${APP}${zonesEditor(`global=true&zones_group_id=${GLOBAL_GROUP}`)}`);
    await colin.locator('#zones-group-name-input').waitFor();
    expect(await button(colin, 'Save').isDisabled()).toBe(true);
    expect(await button(colin, 'Add a zone').isDisabled()).toBe(true);
    // Not even a variable's menu opens.
    expect(await button(colin, '3').isDisabled()).toBe(true);

    // The address calls the global group Riverside's: the editor still treats it as global.
    await goInApp(colin, zonesEditor(`clinic_id=${CLINICS.riverside}&zones_group_id=${GLOBAL_GROUP}`));
    await colin.locator('#zones-group-name-input').waitFor();
    expect(await button(colin, 'Save').isDisabled()).toBe(true);

    await goInApp(colin, zonesEditor(`clinic_id=${CLINICS.riverside}&zones_group_id=${HILLSIDE_GROUP}`));
    await colin.waitForURL(`${APP}/account`);

    await goInApp(colin, zonesEditor(`zones_group_id=${GLOBAL_GROUP}`));
    await colin.waitForURL(`${APP}/account`);
  });
});
