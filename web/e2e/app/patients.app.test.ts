import type { Page, Request } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { CLINICS, patientId } from './fixtures.ts';
import {
  APP, apiRequests, clearApiRequests, goInApp, setApiFaults, signedInPages, toast,
} from './harness.ts';

const signedInAt = signedInPages();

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

    // Told before the patient's page has arrived: the toast may be gone by the time it has.
    await expect.poll(() => toast(page, 'Successfully added patient Jo Lee').count()).toBe(1);
    await page.waitForURL(/\/patient\?/);
    const landed = new URL(page.url());
    expect([...landed.searchParams.keys()]).toEqual(['patient_id', 'clinic_id', 'patient_name', 'patient_sex']);
    expect(landed.searchParams.get('clinic_id')).toBe(CLINICS.riverside);
    expect(landed.searchParams.get('patient_name')).toBe('Jo Lee');
    expect(landed.searchParams.get('patient_sex')).toBe('female');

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

describe('add-patient wizard, moving between steps', () => {
  const box = (page: Page, selector: string) => page.locator(selector).boundingBox();

  it('keeps what every step held through Back and Next, asks for an untouched date of birth, and tabs from the form to Next', async () => {
    const page = await signedInAt('Colin Clinician', riversidePatients);
    await page.getByRole('link', { name: /Add Patient/ }).click();
    await page.waitForURL(`${APP}/add_patient?clinic_id=${CLINICS.riverside}`);

    // Nothing typed yet: the date of birth asks for a value.
    await page.locator('#firstName').fill('Jo');
    await page.locator('#lastName').fill('Lee');
    await page.getByRole('button', { name: 'Next' }).click();
    const dobControl = page.locator('#dob-label').locator('..');
    await dobControl.getByText('Required', { exact: true }).waitFor();
    expect(await page.getByText('Date of birth must be in the past').count()).toBe(0);

    // Every select is found by its label; the fields are one height; Tab leaves the last field for Next.
    await page.locator('#dob').fill('1990-05-17');
    await page.getByRole('button', { name: /^Sex \(at birth\) / }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Female' }).click();
    await page.getByLabel('Gender Identity').click();
    await page.getByRole('menuitemcheckbox', { name: 'Non-binary' }).click();
    const heights = await Promise.all(['#firstName', '#dob'].map((id) => page.locator(id).locator('..').boundingBox()));
    const selectHeight = (await box(page, '#sex'))!.height;
    expect(heights.map((b) => b!.height)).toEqual([selectHeight, selectHeight]);
    const tops = await Promise.all(['#firstName-label', '#lastName-label', '#dob-label'].map((id) => box(page, id)));
    expect(tops[1]!.y - tops[0]!.y).toBeCloseTo(tops[2]!.y - tops[1]!.y, 0);
    await page.locator('#gender').focus();
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Next');
    await page.keyboard.press('Enter');

    // Step 2, then back to step 1 and forward again.
    await page.locator('#weight').fill('154');
    await page.getByLabel('Weight Units').click();
    await page.getByRole('menuitemcheckbox', { name: 'Pounds (lbs)' }).click();
    await page.locator('#height').fill('68');
    await page.getByLabel('Height Units').click();
    await page.getByRole('menuitemcheckbox', { name: 'Inches (in)' }).click();
    await page.getByLabel('How would you describe your activity level?').click();
    await page.getByRole('menuitemcheckbox', { name: 'Very Active' }).click();
    await page.getByLabel('Do you have any electrical implants?').click();
    await page.getByRole('button', { name: 'Back' }).click();

    await page.locator('#firstName').waitFor();
    expect(await page.locator('#firstName').inputValue()).toBe('Jo');
    expect(await page.locator('#lastName').inputValue()).toBe('Lee');
    expect(await page.locator('#dob').inputValue()).toBe('1990-05-17');
    expect(await page.locator('#sex').textContent()).toContain('Female');
    expect(await page.locator('#gender').textContent()).toContain('Non-binary');
    await page.getByRole('button', { name: 'Next' }).click();

    await page.locator('#weight').waitFor();
    expect(await page.locator('#weight').inputValue()).toBe('154');
    expect(await page.locator('#height').inputValue()).toBe('68');
    expect(await page.locator('#weight_units').textContent()).toContain('Pounds (lbs)');
    expect(await page.locator('#height_units').textContent()).toContain('Inches (in)');
    expect(await page.locator('#activity_level').textContent()).toContain('Very Active');
    expect(await page.locator('#has_electrical_implants').getAttribute('aria-checked')).toBe('true');
    await page.getByRole('button', { name: 'Next' }).click();

    // Step 3 and back twice, then forward twice: the e-mail is still there.
    await page.locator('#email').fill('jo.lee@example.com');
    await page.getByRole('button', { name: 'Back' }).click();
    await page.locator('#weight').waitFor();
    await page.getByRole('button', { name: 'Back' }).click();
    await page.locator('#firstName').waitFor();
    await page.getByRole('button', { name: 'Next' }).click();
    await page.locator('#weight').waitFor();
    await page.getByRole('button', { name: 'Next' }).click();
    await page.locator('#email').waitFor();
    expect(await page.locator('#email').inputValue()).toBe('jo.lee@example.com');

    const sent = page.waitForRequest((request) => request.method() === 'POST' && request.url().includes('clinics.add_patient'));
    await page.getByRole('button', { name: 'Submit' }).click();
    const body = JSON.parse((await sent).postData() ?? '{}') as Record<string, unknown>;
    expect((body['0'] ?? body) as Record<string, unknown>).toMatchObject({
      firstName: 'Jo', lastName: 'Lee', sex: 'female', gender: 'non-binary', dob: '1990-05-17T00:00:00.000Z',
      weight: '154', weight_units: 'lbs', height: '68', height_units: 'in', activity_level: 'very-active',
      has_electrical_implants: true, email: 'jo.lee@example.com',
    });
    await page.waitForURL(/\/patient\?/);
  });
});

describe('patients table by keyboard', () => {
  it('reaches a row with Tab from the search box and opens it with Enter', async () => {
    const page = await signedInAt('Colin Clinician', riversidePatients);
    await page.getByRole('cell', { name: 'Patient 01' }).waitFor();
    await page.locator('#data-table-search-Patients').fill('Patient 03');
    await expect.poll(() => pageIndicator(page).textContent()).toBe('Page 1 of 1');
    await page.locator('#data-table-search-Patients').focus();
    for (let press = 0; press < 20; press++) {
      await page.keyboard.press('Tab');
      if (await page.evaluate(() => document.activeElement?.tagName === 'TR')) break;
    }
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain('Patient 03');
    await page.keyboard.press('Enter');
    await page.waitForURL(new RegExp(`/patient\\?clinic_id=${CLINICS.riverside}&patient_id=${patientId(3)}`));
  });
});
