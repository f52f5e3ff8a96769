import type { Page, Request } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { CLINICS, patientId } from './fixtures.ts';
import {
  APP, apiRequests, clearApiRequests, launchAppBrowser, openPage, setApiFaults, signInFromLanding, toast, type AppBrowser,
} from './harness.ts';

let browser: AppBrowser | undefined;
afterEach(async () => {
  await browser?.close();
  browser = undefined;
});

async function signedInAt(user: string, landing: string): Promise<Page> {
  browser = await launchAppBrowser();
  const page = await openPage(browser.context);
  await signInFromLanding(page, user);
  await page.waitForURL(`${APP}${landing}`);
  return page;
}

const riversidePatients = `/patients?clinic_id=${CLINICS.riverside}`;
const pageIndicator = (page: Page) => page.getByTestId('table-page-indicator');

async function choose(page: Page, selectId: string, label: string): Promise<void> {
  await page.locator(`#${selectId}`).click();
  await page.getByRole('menuitemcheckbox').filter({ has: page.getByText(label, { exact: true }) }).click();
}

describe('patients browser', () => {
  it('pages 25 patients ten at a time, searches them and opens one', async () => {
    const page = await signedInAt('Colin Clinician', riversidePatients);
    await page.getByRole('cell', { name: 'Patient 01' }).waitFor();
    await expect.poll(() => pageIndicator(page).textContent()).toBe('Page 1 of 3');
    expect(await page.getByRole('row').count()).toBe(11);
    expect(await page.getByRole('columnheader', { name: 'Biological Sex' }).count()).toBe(0);
    expect(await page.getByRole('columnheader', { name: 'Patient ID' }).count()).toBe(0);

    await page.getByRole('button', { name: 'Next page' }).click();
    await expect.poll(() => pageIndicator(page).textContent()).toBe('Page 2 of 3');
    await page.getByRole('cell', { name: 'Patient 11' }).waitFor();
    expect(await page.getByRole('cell', { name: 'Patient 01' }).count()).toBe(0);

    await page.locator('#data-table-search-Patients').fill('Patient 07');
    await expect.poll(() => pageIndicator(page).textContent()).toBe('Page 1 of 1');
    expect(await page.getByRole('row').count()).toBe(2);

    await page.getByRole('cell', { name: 'Patient 07' }).click();
    await page.waitForURL(
      `${APP}/patient?clinic_id=${CLINICS.riverside}&patient_id=${patientId(7)}&patient_name=Patient+07&patient_sex=female`,
    );
  });

  it('shows a clinic without patients its empty state, reached from the account\'s clinic table', async () => {
    const page = await signedInAt('Olive Owner', '/dashboard');
    await page.getByRole('link', { name: /Account/ }).first().click();
    await page.getByRole('cell', { name: 'Hillside Clinic' }).click();
    await page.waitForURL(`${APP}/patients?clinic_id=${CLINICS.hillside}`);
    await page.getByText('Clear Insights, Shorter Waits').waitFor();
    await page.getByRole('link', { name: /Add Your First Patient/ }).waitFor();
    expect(await page.getByRole('table').count()).toBe(0);
  });
});

/** In-app navigation, as a link would do it: a reload would first restore the session at the provider. */
async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    window.history.pushState({}, '', target);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

describe('screens without a clinic', () => {
  it('sends the patients browser and the wizard to the account screen', async () => {
    const page = await signedInAt('Colin Clinician', riversidePatients);
    await goInApp(page, '/patients');
    await page.waitForURL(`${APP}/account`);
    await goInApp(page, '/add_patient');
    await expect.poll(() => toast(page, 'Invalid clinic UUID').count()).toBe(1);
    await page.waitForURL(`${APP}/account`);
  });
});

describe('add-patient wizard', () => {
  it('keeps every value when the call fails, then adds one patient for a double press of Submit', async () => {
    const page = await signedInAt('Colin Clinician', riversidePatients);
    await page.getByRole('link', { name: /Add Patient/ }).click();
    await page.waitForURL(`${APP}/add_patient?clinic_id=${CLINICS.riverside}`);

    // Step 1: a one-letter name is refused with its message.
    await page.locator('#firstName').fill('J');
    await page.locator('#lastName').fill('Lee');
    await page.locator('#dob').fill('1990-05-17');
    await choose(page, 'sex', 'Female');
    await choose(page, 'gender', 'Non-binary');
    await page.getByRole('button', { name: 'Next' }).click();
    await page.getByText('First name must be at least 2 characters long').waitFor();
    await page.locator('#firstName').fill('Jo');
    await page.getByRole('button', { name: 'Next' }).click();

    // Step 2: the unit selects show the units their fields hold.
    await page.locator('#weight').waitFor();
    expect(await page.locator('#weight_units').textContent()).toContain('Kilograms (kg)');
    expect(await page.locator('#height_units').textContent()).toContain('Centimeters (cm)');
    await page.locator('#weight').fill('70kg');
    await page.locator('#height').fill('172');
    await choose(page, 'activity_level', 'Lightly Active');
    await page.locator('#has_electrical_implants').click();
    await expect
      .poll(() => toast(page, 'DANGER: The scanning process could disrupt electrical implants. DO NOT PROCEED!!!').count())
      .toBe(1);
    await page.getByRole('button', { name: 'Next' }).click();

    // Step 3: a failed call keeps the wizard and its values; then Submit pressed twice.
    await page.locator('#email').fill('jo.lee@example.com');
    await setApiFaults({ 'clinics.add_patient': { error: { code: 'INTERNAL_SERVER_ERROR', message: 'database is down' } } });
    try {
      await page.getByRole('button', { name: 'Submit' }).click();
      await expect.poll(() => toast(page, 'Failed to submit form data').count()).toBe(1);
    } finally {
      await setApiFaults({});
    }
    expect(new URL(page.url()).pathname).toBe('/add_patient');
    expect(await page.locator('#email').inputValue()).toBe('jo.lee@example.com');
    const sent: Request[] = [];
    page.on('request', (request) => {
      if (request.method() === 'POST' && request.url().includes('clinics.add_patient')) sent.push(request);
    });
    await clearApiRequests();
    await page.getByRole('button', { name: 'Submit' }).dblclick();

    await page.waitForURL(/\/patient\?/);
    const landed = new URL(page.url());
    expect([...landed.searchParams.keys()]).toEqual(['patient_id', 'clinic_id', 'patient_name', 'patient_sex']);
    expect(landed.searchParams.get('clinic_id')).toBe(CLINICS.riverside);
    expect(landed.searchParams.get('patient_name')).toBe('Jo Lee');
    expect(landed.searchParams.get('patient_sex')).toBe('female');
    await expect.poll(() => toast(page, 'Successfully added patient Jo Lee').count()).toBe(1);

    const served = (await apiRequests()).filter((entry) => entry.paths.includes('clinics.add_patient'));
    expect(served).toHaveLength(1);
    expect(served[0].tokenScopes).toContain('create:patients');
    expect(sent).toHaveLength(1);
    const body = JSON.parse(sent[0].postData() ?? '{}') as Record<string, unknown>;
    const input = (body['0'] ?? body) as Record<string, unknown>;
    expect(Object.keys(input)).toEqual([
      'firstName', 'lastName', 'sex', 'gender', 'dob', 'height', 'height_units', 'weight', 'weight_units',
      'activity_level', 'has_allergies', 'has_missing_organs', 'has_electrical_implants', 'email', 'clinic_id',
      'clinician_id',
    ]);
    expect(input).toMatchObject({
      firstName: 'Jo', lastName: 'Lee', sex: 'female', gender: 'non-binary', dob: '1990-05-17T00:00:00.000Z',
      height: '172', height_units: 'cm', weight: '70kg', weight_units: 'kg', activity_level: 'lightly-active',
      has_allergies: [], has_missing_organs: [], has_electrical_implants: true, email: 'jo.lee@example.com',
      clinic_id: CLINICS.riverside, clinician_id: 'auth0|fixture-clinician',
    });
    expect(landed.searchParams.get('patient_id')).toMatch(/^[0-9a-f-]{36}$/);
  });
});
