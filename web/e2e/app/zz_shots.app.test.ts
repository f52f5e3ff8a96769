import { it } from 'vitest';
import { Buffer } from 'node:buffer';
import { legacyWorkbook } from '../../../packages/legacy-app-xlsx-converter/test/workbookFixtures.ts';
import { APP, launchAppBrowser, openPage, signInFromLanding } from './harness.ts';

it('shots', async () => {
  const browser = await launchAppBrowser();
  const page = await openPage(browser.context);
  await signInFromLanding(page, 'Ada Administrator');
  await page.waitForURL(new RegExp(`^${APP}/(dashboard|patients\\?)`));
  await page.getByRole('link', { name: /account/i }).first().click();
  await page.getByRole('link', { name: /Admin Dashboard/ }).click();
  await page.waitForURL(`${APP}/admin`);
  const shot = async (name: string) => {
    for (const [w, h] of [[1280, 800], [800, 600]]) {
      await page.setViewportSize({ width: w, height: h });
      await page.waitForTimeout(400);
      await page.screenshot({ path: `/tmp/shots/${name}-${w}.png`, fullPage: true });
    }
  };
  await shot('home');
  const go = async (label: string) => {
    await page.getByRole('link', { name: /Admin Dashboard|Back/i }).first().waitFor().catch(() => {});
    await page.getByRole('link', { name: label }).click();
  };
  await go('Manage Clinics'); await page.getByRole('cell', { name: 'Riverside Clinic' }).waitFor(); await shot('clinics');
  await page.getByRole('link', { name: 'Create Clinic' }).click(); await page.getByPlaceholder('Clinic Name').waitFor(); await shot('create_clinic');
  await page.goBack(); await page.goBack();
  await go('Manage Users'); await page.getByText('Users List:').waitFor(); await page.waitForTimeout(500); await shot('users');
  await page.getByRole('button', { name: 'Create a new user' }).click(); await page.waitForTimeout(500); await shot('create_user');
  await page.keyboard.press('Escape'); await page.goBack();
  await go('Create global assessment'); await page.waitForTimeout(800); await shot('assessments'); await page.goBack();
  await go('Legacy .xlsx Scan Converter'); await page.getByLabel('Select a file to convert:').setInputFiles({ name: 'Old Scan.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from(legacyWorkbook()) });
  await page.waitForTimeout(800); await shot('converter'); await page.goBack();
  await go('Export Anonymized Dataset'); await page.getByRole('button', { name: 'Gather dataset from server' }).click(); await page.waitForTimeout(2500); await shot('export');
  await browser.close();
}, 120000);
