import { biologicalAgeOf } from '@quorvane/inference-service';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { CLINICS, PRODUCTION_HOSTS, STORED_SCAN, patientId, scanMatrix } from './fixtures.ts';
import {
  APP, apiRequests, clearApiRequests, clearInferenceRequests, inferenceRequests, launchAppBrowser, openPage, setInferenceFailure, signInFromLanding,
  shownFromNow, toast, type AppBrowser,
} from './harness.ts';

let browser: AppBrowser;
let page: Page;

const TOOL = '/admin/run_inference_from_scan_file';
const scan = scanMatrix((f, b) => 1200 + 7 * f - 3 * b);
const file = (name: string, text: string) => ({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
const runButton = () => page.getByRole('button', { name: 'Run Inference' });
const posts = async () => (await inferenceRequests()).filter((request) => request.path === '/api/inference');

/**
 * Opens a route without reloading the page, as a link inside the application
 * does: a fresh page load starts signed out until the session is restored,
 * and the route guard would send it to sign-in.
 */
async function navigateInApp(on: Page, path: string) {
  await on.evaluate((to) => {
    window.history.pushState({}, '', to);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

async function chooseModel(label: string) {
  await page.getByRole('button', { name: /Select Age Inference Model:/ }).click();
  await page.getByRole('menuitemcheckbox').filter({ hasText: label }).click();
}

describe('run age inference from a scan file', () => {
  beforeAll(async () => {
    browser = await launchAppBrowser();
    page = await openPage(browser.context);
    await signInFromLanding(page, 'Ada Administrator');
    await page.waitForURL(`${APP}/dashboard`);
    // In-app, as the administration home's link goes: the route guard knows the
    // administrator by then (a fresh page load counts nobody as one until the
    // roles have loaded).
    await page.getByRole('link', { name: /Admin Dashboard/ }).waitFor();
    await navigateInApp(page, TOOL);
    await page.getByRole('heading', { name: 'Run age inference from scan file' }).waitFor();
  });

  afterAll(async () => {
    await setInferenceFailure('');
    await browser?.close();
  });

  beforeEach(async () => {
    await clearInferenceRequests();
  });

  it('needs a model and a file, then answers the age of the scan from disk', async () => {
    expect(await runButton().isDisabled()).toBe(true);
    await chooseModel('bioelectric-age (1.2.0)');
    expect(await runButton().isDisabled()).toBe(true);
    await page.getByLabel('Select Quorvane Scan File:').setInputFiles(file('scan.json', JSON.stringify(scan)));
    await runButton().click();
    await toast(page, 'Age inference ran successfully!').last().waitFor();
    await page.getByText(`Inferred Biological Age: ${biologicalAgeOf(scan).toFixed(2)} years`).waitFor();
    expect(await posts()).toEqual([{ method: 'POST', path: '/api/inference', status: 200, model: 'bioelectric-age 1.2.0' }]);
  });

  it.each([
    ['a stored scan record', JSON.stringify({ scan_id: STORED_SCAN.scan_id, data: scan }), 'Failed to run inference: Invalid scan file format'],
    ['pairs of 6 samples while the settings say 5', JSON.stringify({ ...scan, matrix: scan.matrix.map((row) => row.map((pair) => [...pair, pair[0]])) }), 'Failed to run inference: Invalid scan file format'],
    // The parser's own message.
    ['a file that is not JSON', 'matrix,settings\n1,2', /Failed to run inference: .*not valid JSON/s],
    ['a file of 3 MB', JSON.stringify({ ...scan, padding: 'x'.repeat(3 * 1024 * 1024) }), 'Failed to run inference: The scan file is too large (3.0 MB); a scan file is at most 2 MB'],
  ])('refuses %s with its message, sends nothing and keeps the choices', async (_, text, message) => {
    await page.getByLabel('Select Quorvane Scan File:').setInputFiles(file('chosen.json', text));
    // The row before may have left the same refusal showing: wait for one shown after this press.
    const refusals = await shownFromNow(toast(page, message));
    await runButton().click();
    await refusals.first().waitFor();
    expect(await posts()).toEqual([]);
    expect(await page.getByLabel('Select Quorvane Scan File:').evaluate((input: HTMLInputElement) => input.files?.[0]?.name)).toBe('chosen.json');
    await expect.poll(() => runButton().isEnabled()).toBe(true);
    // The earlier answer stays.
    await page.getByText(/^Inferred Biological Age: /).waitFor();
  });

  it('shows a failed inference, keeps the scan chosen and lets the user try again', async () => {
    await page.getByLabel('Select Quorvane Scan File:').setInputFiles(file('scan.json', JSON.stringify(scan)));
    await setInferenceFailure('server-error');
    await runButton().click();
    // The status text is the browser's for 500 once the answer has passed the test's forwarding.
    await toast(page, /Failed to run inference: Failed to run age inference: 500 \w/).last().waitFor();
    await setInferenceFailure('');
    await expect.poll(() => runButton().isEnabled()).toBe(true);
    // A success toast of an earlier test may still be showing, and may go while this one comes.
    const successes = await shownFromNow(toast(page, 'Age inference ran successfully!'));
    await runButton().click();
    await successes.first().waitFor();
    await expect.poll(async () => (await posts()).map((request) => request.status)).toEqual([500, 200]);
  });

  it('sends one request for a double press while the first runs', async () => {
    // The service takes a moment to answer, as a real model does.
    await page.route(`${PRODUCTION_HOSTS.inference}/api/inference`, async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 800));
      await route.fallback();
    });
    const box = (await runButton().boundingBox())!;
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await expect.poll(async () => (await posts()).length).toBe(1);
    await expect.poll(() => runButton().isEnabled()).toBe(true);
    await page.waitForTimeout(300);
    expect(await posts()).toHaveLength(1);
    await page.unroute(`${PRODUCTION_HOSTS.inference}/api/inference`);
  });
});

describe('raw-scan view', () => {
  const address = (query: Record<string, string>) => `/view_raw_scan?${new URLSearchParams(query)}`;

  beforeAll(async () => {
    browser = await launchAppBrowser();
    page = await openPage(browser.context);
    await signInFromLanding(page, 'Colin Clinician');
    await page.waitForURL(`${APP}/patients?clinic_id=${CLINICS.riverside}`);
  });

  afterAll(async () => {
    await browser?.close();
  });

  it('shows the stored scan\'s 49 cells and its ids, and predicts its age', async () => {
    await navigateInApp(page, address(STORED_SCAN));
    await page.getByText(`Scan ID: ${STORED_SCAN.scan_id}`).waitFor();
    await page.getByText(`Clinic ID: ${CLINICS.riverside}`).waitFor();
    await page.getByText(`Patient ID: ${patientId(1)}`).waitFor();
    const cells = page.locator('[data-matrix-row] > :not(:first-child)');
    await expect.poll(() => cells.count()).toBe(49);
    // F3 over B2: front 2, back 1 reads 1000 + 200 + 10.
    expect(await page.locator('[data-matrix-row="B2"] > :nth-child(4)').textContent()).toContain('1210.00');
    await page.getByRole('button', { name: 'Run Age Prediction' }).click();
    await toast(page, /^Predicted age: \d+(\.\d)?$/).waitFor();
    // Back leads to a page that exists: the patient's overview.
    await page.getByRole('link', { name: /back/i }).first().click();
    await page.waitForURL(`${APP}/patient?clinic_id=${CLINICS.riverside}&patient_id=${patientId(1)}`);
    await page.getByText('Patient Profile').waitFor();
  });

  it('asks the API server once for a double press of "Run Age Prediction"', async () => {
    await navigateInApp(page, address(STORED_SCAN));
    await page.locator('[data-matrix-row]').first().waitFor();
    await page.route(`${PRODUCTION_HOSTS.api}/**`, async (route) => {
      if (route.request().url().includes('inference.bioelectricAge')) await new Promise((resolve) => setTimeout(resolve, 800));
      await route.fallback();
    });
    await clearApiRequests();
    const button = page.getByRole('button', { name: 'Run Age Prediction' });
    const box = (await button.boundingBox())!;
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    const asked = async () => (await apiRequests()).filter((request) => request.paths.includes('inference.bioelectricAge'));
    await expect.poll(async () => (await asked()).length).toBe(1);
    await expect.poll(() => button.isEnabled()).toBe(true);
    await page.waitForTimeout(300);
    expect(await asked()).toHaveLength(1);
    await page.unroute(`${PRODUCTION_HOSTS.api}/**`);
  });

  it('without a scan id shows only its frame and a back link to the clinic\'s patients', async () => {
    await navigateInApp(page, address({ clinic_id: CLINICS.riverside }));
    // The view of the scan before shows the same title until the router has moved.
    await page.getByText('View Raw Scan').waitFor();
    await expect.poll(() => page.getByRole('button', { name: 'Run Age Prediction' }).count()).toBe(0);
    await expect.poll(() => page.getByRole('link', { name: /back/i }).first().getAttribute('href')).toBe(`/patients?clinic_id=${CLINICS.riverside}`);
  });

  it('draws nothing of a scan for a user outside its clinic: the API server refuses it', async () => {
    const outsider = await launchAppBrowser();
    try {
      const other = await openPage(outsider.context);
      await signInFromLanding(other, 'Otto Outsider');
      await other.waitForURL(`${APP}/dashboard`);
      await navigateInApp(other, address(STORED_SCAN));
      await other.getByText(`Scan ID: ${STORED_SCAN.scan_id}`).waitFor();
      await other.waitForTimeout(1000);
      await other.getByRole('button', { name: 'Run Age Prediction' }).click();
      await toast(other, 'No scan data available to send').waitFor();
      expect(await other.locator('[data-matrix-row]').count()).toBe(0);
    } finally {
      await outsider.close();
    }
  });
});
