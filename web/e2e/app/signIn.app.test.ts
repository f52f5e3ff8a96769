import { afterEach, describe, expect, it } from 'vitest';
import { CLINICS } from './fixtures.ts';
import { APP, launchAppBrowser, openPage, signInFromLanding, toast, type AppBrowser } from './harness.ts';

// Each test signs in afresh: a browser of its own holds no identity session.
let browser: AppBrowser | undefined;
async function freshBrowser(): Promise<AppBrowser> {
  browser = await launchAppBrowser();
  return browser;
}
afterEach(async () => {
  await browser?.close();
  browser = undefined;
});

describe('sign-in and sign-out', () => {
  it('signs a user of one clinic in to its patients, then out to the landing page', async () => {
    const { context } = await freshBrowser();
    const page = await openPage(context);
    await expect.poll(() => page.title()).toBe('Quorvane Web');
    await signInFromLanding(page, 'Colin Clinician');
    // Told before the patients' page has arrived: the toast may be gone by the time it has.
    await expect.poll(() => toast(page, 'Logged in successfully! Redirecting you to your clinic...').count()).toBe(1);
    await page.waitForURL(`${APP}/patients?clinic_id=${CLINICS.riverside}`);
    await page.getByRole('cell', { name: 'Patient 01' }).waitFor();

    await page.getByRole('link', { name: /account/i }).first().click();
    await page.waitForURL(`${APP}/account`);
    await page.getByRole('button', { name: 'Sign Out' }).click();
    await page.waitForURL(`${APP}/`);
    await page.getByRole('button', { name: 'Log in' }).waitFor();
  });

  it.each([
    {
      answer: 'an error with its description',
      query: 'error=access_denied&error_description=User%20cancelled&state=s1',
      toastText: 'Error: access_denied - User cancelled',
    },
    {
      // Without a description only the code exchange's own failure is shown.
      answer: 'an error without a description',
      query: 'error=access_denied&state=s1',
      toastText: /^Failed to redirect after login: /,
    },
  ])('shows the callback address carrying $answer and returns to the landing page', async ({ query, toastText }) => {
    const { context } = await freshBrowser();
    const page = await openPage(context, `/auth/authorize?${query}`);
    await expect.poll(() => toast(page, toastText).count(), { timeout: 15_000 }).toBe(1);
    await page.waitForURL(`${APP}/`);
    expect(await toast(page, /^Error: /).count()).toBe(query.includes('error_description') ? 1 : 0);
  });

  it('sends a signed-out visitor of a clinic\'s patients to the hosted sign-in', async () => {
    const { context } = await freshBrowser();
    const page = await context.newPage();
    await page.goto(`${APP}/patients?clinic_id=${CLINICS.riverside}`);
    await page.waitForURL(/^https:\/\/auth\.quorvane\.com\//);
    await page.getByRole('button', { name: /Colin Clinician/ }).waitFor();
  });
});

describe('after sign-in', () => {
  it.each([
    { user: 'Olive Owner', clinics: 'two clinics', admin: false },
    { user: 'Otto Outsider', clinics: 'no clinic', admin: false },
    { user: 'Ada Administrator', clinics: 'no clinic', admin: true },
  ])('a user with $clinics lands on the dashboard ($user)', async ({ user, admin }) => {
    const { context } = await freshBrowser();
    const page = await openPage(context);
    await signInFromLanding(page, user);
    await page.waitForURL(`${APP}/dashboard`);
    await page.getByRole('link', { name: /Account/ }).first().waitFor();
    await page.getByRole('link', { name: /Download Desktop App/ }).waitFor();
    if (admin) {
      await page.getByRole('link', { name: /Admin Dashboard/ }).waitFor();
    } else {
      // The roles are read from the ID token at once; give them a moment anyway.
      await page.waitForTimeout(500);
      expect(await page.getByRole('link', { name: /Admin Dashboard/ }).count()).toBe(0);
    }
  });
});

describe('not-found page', () => {
  it('shows the not-found display with its title', async () => {
    const { context } = await freshBrowser();
    const page = await openPage(context, '/404');
    await page.getByText('This page could not be found.').waitFor();
    await expect.poll(() => page.title()).toBe('404: This page could not be found');
  });
});
