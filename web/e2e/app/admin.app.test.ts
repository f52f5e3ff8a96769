import { readFile } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  legacyWorkbook,
  textFileRenamedXlsx,
} from '../../../packages/legacy-app-xlsx-converter/test/workbookFixtures.ts';
import { CLINICS, USERS } from './fixtures.ts';
import { APP, restoreApiRecords, savedDownload, signedInPages, toast } from './harness.ts';

const signedInAt = signedInPages();
// These tests count the seeded records and create a clinic and a user: they
// start from the records as seeded, whatever ran before, and leave them so.
beforeAll(restoreApiRecords);
afterAll(restoreApiRecords);

/**
 * The administrator lands on the dashboard, or on the patients of the one
 * clinic an earlier test made, and walks to the tool through the account page:
 * a fresh load of an admin route happens before the roles are read, and the
 * guard sends even an administrator away then.
 */
async function adminHome(): Promise<Page> {
  const page = await signedInAt('Ada Administrator', new RegExp(`^${APP}/(dashboard|patients\\?)`));
  await page.getByRole('link', { name: /account/i }).first().click();
  await page.getByRole('link', { name: /Admin Dashboard/ }).click();
  await page.waitForURL(`${APP}/admin`);
  return page;
}

async function adminTool(label: string): Promise<Page> {
  const page = await adminHome();
  await page.getByRole('link', { name: label }).click();
  return page;
}

describe('administration home', () => {
  it('offers the web build seven tools, without the legacy import', async () => {
    const page = await adminHome();
    await page.getByRole('heading', { name: 'Admin Page' }).waitFor();
    const links = page.locator('#page-content-container').getByRole('link');
    // Each label follows its icon, a glyph of the icon font's private-use range.
    const labels = async () => (await links.allTextContents()).map((text) => text.replace(/[\uE000-\uF8FF]/g, '').trim());
    await expect.poll(labels).toEqual([
      'Manage Users',
      'Manage Clinics',
      'Create global assessment',
      'Create global zones group',
      'Export Anonymized Dataset',
      'Legacy .xlsx Scan Converter',
      'Run Inference from Scan File',
    ]);
    expect(await page.getByRole('link', { name: 'Create global zones group' }).getAttribute('href')).toBe('/zones_editor?global=true');
  });

  it('sends a signed-in user who is not an administrator to the dashboard', async () => {
    const page = await signedInAt('Colin Clinician', `/patients?clinic_id=${CLINICS.riverside}`);
    await page.goto(`${APP}/admin/manage_users`);
    await page.waitForURL(`${APP}/dashboard`);
  });
});

describe('clinics and users', () => {
  it('lists every clinic and creates one owned by the administrator', async () => {
    const page = await adminTool('Manage Clinics');
    await page.getByText('Manage Clinics:').waitFor();
    await page.getByRole('cell', { name: 'Riverside Clinic' }).waitFor();
    await page.getByRole('cell', { name: 'Hillside Clinic' }).waitFor();
    expect(await page.getByRole('columnheader', { name: 'Clinic Owner' }).count()).toBe(0);

    await page.getByRole('link', { name: 'Create Clinic' }).click();
    await page.waitForURL(`${APP}/admin/create_clinic`);
    await page.getByRole('button', { name: 'Create New Clinic' }).click();
    await expect.poll(() => toast(page, 'Please enter a name for the clinic!').count()).toBe(1);
    // The server's refusal reads as its message, not as the rules' JSON.
    await page.getByPlaceholder('Clinic Name').fill('    ');
    await page.getByRole('button', { name: 'Create New Clinic' }).click();
    await expect.poll(() => toast(page, 'Failed to create clinic: Error: Clinic name must not be blank').count()).toBe(1);
    await page.getByPlaceholder('Clinic Name').fill('Lakeside Clinic');
    await page.getByRole('button', { name: 'Create New Clinic' }).click();
    // Told before the clinic's patients' page has arrived: the toast may be gone by the time it has.
    const created = toast(page, /^Clinic created with ID /);
    await expect.poll(() => created.count()).toBe(1);
    const told = await created.textContent();
    await page.waitForURL(new RegExp(`^${APP}/patients\\?clinic_id=[0-9a-f-]{36}$`));
    const clinicId = new URL(page.url()).searchParams.get('clinic_id');
    expect(told).toBe(`Clinic created with ID ${clinicId}`);

    await page.goBack();
    await page.goBack();
    await page.getByRole('cell', { name: 'Lakeside Clinic' }).click();
    await page.waitForURL(`${APP}/patients?clinic_id=${clinicId}`);
  });

  it('lists every user and creates one through the dialog, refusing an identity id of the wrong form', async () => {
    const page = await adminTool('Manage Users');
    await page.getByText('Users List:').waitFor();
    await page.getByRole('cell', { name: USERS.outsider.uid }).waitFor();
    expect(await page.getByRole('cell', { name: 'N/A' }).count()).toBeGreaterThan(0);

    await page.getByRole('button', { name: 'Create a new user' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create a new user (admin tool)' });
    await dialog.getByLabel('First Name').fill('Nina');
    await dialog.getByLabel('Last Name').fill('Newcomer');
    await dialog.getByLabel('Email').fill('nina@clinic.test');
    await dialog.getByLabel('Auth0 User ID').fill('google|1234567890123');
    await dialog.getByRole('button', { name: 'Create new user' }).click();
    await dialog.getByText('Auth0 user ID should start with auth0|').waitFor();

    await dialog.getByLabel('Auth0 User ID').fill('auth0|nina-newcomer-01');
    await dialog.getByRole('button', { name: 'Create new user' }).click();
    await expect.poll(() => toast(page, /^Successfully created new user with UID: [0-9a-f-]{36}$/).count()).toBe(1);
    await dialog.waitFor({ state: 'detached' });
    await page.locator('#data-table-search-All\\ Users').fill('nina@clinic.test');
    await page.getByRole('cell', { name: 'nina@clinic.test' }).waitFor();
  });
});

describe('legacy spreadsheet converter', () => {
  it('converts a chosen workbook and saves it under the name with _converted.json', async () => {
    const page = await adminTool('Legacy .xlsx Scan Converter');
    await page.getByRole('heading', { name: 'Legacy .xlsx Scan Converter' }).waitFor();
    await page.getByLabel('Select a file to convert:').setInputFiles({
      name: 'Old Scan.XLSX',
      mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      buffer: Buffer.from(legacyWorkbook({ origin: 'C3' })),
    });
    const button = page.getByRole('button', { name: 'Download Old Scan_converted.json' });
    const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
    expect(download.suggestedFilename()).toBe('Old Scan_converted.json');
    const saved = JSON.parse(await readFile(await savedDownload(download), 'utf8')) as { matrix: { sample_value: number }[][][] };
    expect(saved.matrix[6][0]).toEqual(Array(5).fill({ sample_value: 160.25 }));
    await expect.poll(() => toast(page, 'Successfully downloaded converted JSON file!').count()).toBe(1);
  });

  it('shows why a file was refused and offers nothing to download', async () => {
    const page = await adminTool('Legacy .xlsx Scan Converter');
    await page.getByLabel('Select a file to convert:').setInputFiles({
      name: 'notes.xlsx',
      mimeType: 'text/plain',
      buffer: Buffer.from(textFileRenamedXlsx()),
    });
    await page.getByText('The chosen file is not an .xlsx workbook!').waitFor();
    expect(await page.getByRole('button', { name: /^Download / }).count()).toBe(0);
  });
});

describe('anonymised dataset export', () => {
  it('gathers the dataset, shows its counts and saves it without patient names', async () => {
    const page = await adminTool('Export Anonymized Dataset');
    const save = page.getByRole('button', { name: 'Download anonymized data as JSON' });
    await page.getByRole('heading', { name: 'Export Entire Quorvane Dataset (Admin Tool)' }).waitFor();
    expect(await save.isDisabled()).toBe(true);

    await page.getByRole('button', { name: 'Gather dataset from server' }).click();
    await expect.poll(() => toast(page, 'Dataset has been gathered from the server').count()).toBe(1);
    await expect.poll(() => save.isDisabled()).toBe(false);
    const patients = page.getByText('# of patients').locator('xpath=../..');
    await expect.poll(() => patients.textContent()).toContain('25');

    const [download] = await Promise.all([page.waitForEvent('download'), save.click()]);
    expect(download.suggestedFilename()).toBe('anonymized-dataset.json');
    const text = await readFile(await savedDownload(download), 'utf8');
    const file = JSON.parse(text) as Record<string, Record<string, unknown>>;
    expect(Object.keys(file)).toEqual(['scans', 'patients', 'biometrics', 'assessments', 'tags', 'sessions']);
    expect(Object.keys(file.patients)).toHaveLength(25);
    expect(text).not.toMatch(/fullName|Patient 0/);
    await expect.poll(() => toast(page, 'Successfully downloaded "anonymized-dataset.json"').count()).toBe(1);
  });
});
