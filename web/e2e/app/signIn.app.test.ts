import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { APP, launchAppBrowser, openPage, signInFromLanding, toast, type AppBrowser } from './harness.ts';
import { CLINICS } from './fixtures.ts';

let browser: AppBrowser;
beforeAll(async () => {
  browser = await launchAppBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe('sign-in', () => {
  it('signs a user of one clinic in to its patients, then out to the landing page', async () => {
    const page = await openPage(browser.context);
    await expect.poll(() => page.title()).toBe('Quorvane Web');
    await signInFromLanding(page, 'Colin Clinician');
    await page.waitForURL(`${APP}/patients?clinic_id=${CLINICS.riverside}`);
    await expect.poll(() => toast(page, 'Logged in successfully! Redirecting you to your clinic...').count()).toBe(1);
    await page.getByRole('cell', { name: 'Patient 01' }).waitFor();

    await page.getByRole('link', { name: /account/i }).first().click();
    await page.waitForURL(`${APP}/account`);
    await page.getByRole('button', { name: 'Sign Out' }).click();
    await page.waitForURL(`${APP}/`);
    await page.getByRole('button', { name: 'Log in' }).waitFor();
    await page.close();
  });
});
