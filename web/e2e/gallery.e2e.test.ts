import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchBrowser, openGallery, type GalleryBrowser } from './browser';

let chromium: GalleryBrowser;
let page: Page;
const url = () => inject('galleryUrl');
const logOf = (id: string) => page.getByTestId(id).textContent();
// Icon glyphs sit in the private-use area; the words around them are what a person reads.
const words = (text: string | null) => (text ?? '').replace(/[\ue000-\uf8ff]/g, '').trim();

beforeAll(async () => {
  chromium = await launchBrowser();
});
afterAll(async () => {
  await chromium?.close();
});

describe('UI kit in the browser', () => {
  beforeAll(async () => {
    page = await openGallery(chromium.context, url());
  });

  it('loads the icon font and draws glyphs, not their names', async () => {
    const loaded = await page.evaluate(async () => {
      const faces = await document.fonts.load('30px QuorvaneIcons', '\ue005');
      return faces.length;
    });
    expect(loaded).toBe(1);
    const icon = page.locator('main > [data-icon="settings-outline"]');
    expect(await icon.textContent()).not.toContain('settings');
    const box = await icon.boundingBox();
    expect(box?.width).toBe(30);
  });

  it('draws disabled fields grey and enabled ones white', async () => {
    const background = (selector: string) => page.locator(selector).evaluate((element) => getComputedStyle(element).backgroundColor);
    expect(await background('#demo-select-disabled')).toBe('rgb(243, 244, 246)');
    expect(await background(':has(> #demo-text-disabled)')).toBe('rgb(243, 244, 246)');
    expect(await background('#multi-select')).toBe('rgb(255, 255, 255)');
    expect(await background(':has(> #demo-text)')).toBe('rgb(255, 255, 255)');
  });

  it('keeps a long choice list within a short window, wherever its field stands', async () => {
    await page.setViewportSize({ width: 800, height: 400 });
    try {
      const field = page.locator('#multi-select');
      // The field in the middle: neither side has room for the whole list of nine.
      await field.evaluate((element) => element.scrollIntoView({ block: 'center' }));
      await field.click();
      const list = page.getByRole('menu');
      await list.waitFor();
      const box = (await list.boundingBox())!;
      expect(box.y).toBeGreaterThanOrEqual(0);
      expect(box.y + box.height).toBeLessThanOrEqual(400);
      await page.keyboard.press('Escape');
      await list.waitFor({ state: 'detached' });
    } finally {
      await page.setViewportSize({ width: 1200, height: 900 });
    }
  });

  it('fades a disabled button of every variant, so that it does not look pressable', async () => {
    const opacity = (name: string) => page.getByRole('button', { name, exact: true }).evaluate((element) => getComputedStyle(element).opacity);
    for (const variant of ['solid', 'outline', 'ghost']) {
      expect(await opacity(`${variant} disabled`), variant).toBe('0.5');
      expect(await opacity(`${variant} loading`), variant).toBe('1');
    }
  });

  it('keeps a busy button closed to presses until its work ends, then shows its label again', async () => {
    const save = page.locator('#save-slowly');
    type Held = { holdSlowSave?: Promise<void>; releaseSlowSave?: () => void };
    await page.evaluate(() => {
      const held = window as Held;
      held.holdSlowSave = new Promise<void>((release) => (held.releaseSlowSave = release));
    });
    await save.click();
    await save.locator('[data-icon="reload"]').waitFor();
    await save.click({ force: true });
    await page.evaluate(() => (window as Held).releaseSlowSave?.());
    await page.waitForFunction(() => document.querySelector('[data-testid="busy-log"]')?.textContent === 'start|end');
    await save.getByText('Save slowly').waitFor();
    expect(await save.getAttribute('aria-busy')).toBeNull();
    expect(await logOf('busy-log')).toBe('start|end');
  });

  it('opens the dialog and closes it by Escape and by the overlay', async () => {
    await page.getByRole('button', { name: 'Open dialog' }).click();
    const dialog = page.getByRole('dialog', { name: 'Demo dialog' });
    await dialog.waitFor();
    expect(await dialog.getByText('A dialog for the tests.').isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Open dialog' }).click();
    await dialog.waitFor();
    await page.mouse.click(5, 5);
    await dialog.waitFor({ state: 'detached' });
    expect(await logOf('dialog-log')).toBe('true|false|true|false');
  });

  it('chooses several options in a multiple select and toggles a single one off again', async () => {
    const multi = page.locator('#multi-select');
    await multi.click();
    for (const label of ['Option 1', 'Option 2', 'Option 3']) await page.getByRole('menuitemcheckbox', { name: label }).click();
    expect(words(await multi.textContent())).toBe('Option 1, Option 2, Option 3');
    await page.getByRole('menuitemcheckbox', { name: 'Option 4' }).click();
    expect(words(await multi.textContent())).toBe('4/9 options selected');
    await page.keyboard.press('Escape');
    const single = page.locator('#single-select');
    await single.click();
    await page.getByRole('menuitemcheckbox', { name: 'Option 2' }).click();
    await single.click();
    await page.getByRole('menuitemcheckbox', { name: 'Option 2' }).click();
    expect(words(await single.textContent())).toBe('Select an option');
    expect((await logOf('select-log'))?.split('|').slice(-2)).toEqual(['"v2"', 'null']);
  });

  it('shows the hover card over a statistic, leaving other links of the page alone', async () => {
    const colourBefore = await page.locator('#outside-link').evaluate((a) => getComputedStyle(a).color);
    await page.getByText('Scans').hover();
    await page.getByTestId('hover-content').waitFor();
    const colourAfter = await page.locator('#outside-link').evaluate((a) => getComputedStyle(a).color);
    expect(colourAfter).toBe(colourBefore);
    expect(colourAfter).toBe('rgb(59, 130, 246)');
    await page.mouse.move(1, 1);
  });

  it('passes the chosen local date and time from the date-time field', async () => {
    await page.locator('#demo-datetime').fill('2024-03-05T14:30');
    const expected = await page.evaluate(() => new Date(2024, 2, 5, 14, 30).toISOString());
    expect(await logOf('inputs-log')).toContain(`date:${expected}`);
  });

  it('commits a colour chosen in the picker and reports closing', async () => {
    const swatch = page.locator('#demo-colour');
    expect(await swatch.evaluate((b) => getComputedStyle(b).backgroundColor)).toBe('rgb(170, 187, 204)');
    await swatch.click();
    const picker = page.getByTestId('color-picker');
    await picker.waitFor();
    await page.getByRole('button', { name: '#00bf00' }).click();
    const saturation = picker.locator('.react-colorful__saturation');
    const area = (await saturation.boundingBox())!;
    await page.mouse.click(area.x + area.width - 2, area.y + 2);
    expect((await logOf('inputs-log'))!.split('|').at(-1)).toMatch(/^colour:#[0-9a-f]{6}$/);
    expect(await swatch.evaluate((b) => getComputedStyle(b).backgroundColor)).not.toBe('rgb(0, 191, 0)');
    // A drag the picker follows past its edge, released outside it, is a choice too.
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.down();
    await page.mouse.move(area.x + area.width + 150, area.y + area.height + 150, { steps: 5 });
    await page.mouse.up();
    expect((await logOf('inputs-log'))!.split('|').at(-1)).toBe('colour:#000000');
    expect(await swatch.evaluate((b) => getComputedStyle(b).backgroundColor)).toBe('rgb(0, 0, 0)');
    await page.keyboard.press('Escape');
    const log = (await logOf('inputs-log'))!.split('|');
    expect(log).toContain('colour:#00bf00');
    expect(log.at(-1)).toBe('blur');
  });

  it('pages forward and stays on its page when the same data arrive again', async () => {
    const indicator = page.getByTestId('table-page-indicator');
    expect(await indicator.textContent()).toBe('Page 1 of 3');
    await page.getByRole('button', { name: 'Next page' }).click();
    expect(await indicator.textContent()).toBe('Page 2 of 3');
    await page.getByRole('button', { name: 'Revalidate' }).click();
    await page.waitForTimeout(100);
    expect(await indicator.textContent()).toBe('Page 2 of 3');
    expect(await page.getByRole('cell', { name: 'Record 11', exact: true }).isVisible()).toBe(true);
  });

  it('runs a row action and a submenu action without pressing the row', async () => {
    const row = page.getByRole('row').filter({ hasText: 'Record 12' });
    await row.getByRole('button', { name: 'Row actions' }).click();
    await page.getByRole('menuitem', { name: 'Open' }).click();
    await row.getByRole('button', { name: 'Row actions' }).click();
    await page.getByRole('menuitem', { name: 'Tag as...' }).hover();
    await page.getByRole('menuitem', { name: 'Tag as urgent' }).click();
    expect(await logOf('table-log')).toBe('open:Record 12|tag:Record 12');
    await row.getByRole('cell', { name: 'Record 12', exact: true }).click();
    expect(await logOf('table-log')).toBe('open:Record 12|tag:Record 12|press:Record 12');
  });

  it('hides columns through the visibility choice', async () => {
    await page.locator('#select-visible-columns-Records').click();
    for (const label of ['Name', 'Count', 'Actions']) await page.getByRole('menuitemcheckbox', { name: label }).click();
    await page.keyboard.press('Escape');
    expect(await page.getByText('No columns to display in table!').isVisible()).toBe(true);
    expect(await page.getByTestId('table-page-indicator').isVisible()).toBe(true);
  });

  it('submits a form on Enter in a single-line field, as its submit button would', async () => {
    const name = page.locator('#contact-name');
    const email = page.locator('#contact-email');
    // The submit button is disabled until a name is typed: Enter does nothing.
    await email.fill('a@example.com');
    await email.press('Enter');
    // Invalid values: the form's errors, nothing sent.
    await name.fill('Al');
    await name.press('Enter');
    await page.getByText('Name is too short').waitFor();
    expect(await page.getByText('Form has errors').first().isVisible()).toBe(true);
    // Enter in the multi-line note starts a new line.
    const note = page.locator('#contact-note');
    await note.fill('first');
    await note.press('Enter');
    expect(await note.inputValue()).toBe('first\n');
    expect(await logOf('form-log')).toBe('');
    await name.fill('Alice');
    await email.press('Enter');
    await page.getByTestId('form-log').getByText('Alice').waitFor();
    expect(await logOf('form-log')).toBe('{"name":"Alice","email":"a@example.com","note":"first\\n"}');
  });

  it('walks the card stepper: refuses an invalid step, then submits every step in order', async () => {
    expect(await page.getByText('Step 1 of 3').isVisible()).toBe(true);
    const next = () => page.getByRole('button', { name: 'Next', exact: true });
    // An earlier test's form may still show its own toast for a while.
    const formToastsBefore = await page.getByText('Form has errors').count();
    await next().click();
    await page.getByText('Form invalid. Cannot proceed yet').waitFor();
    // One toast says the step was refused; the form's own would say it twice.
    expect(await page.getByText('Form has errors').count()).toBeLessThanOrEqual(formToastsBefore);
    expect(await page.getByText('Step 1 of 3').isVisible()).toBe(true);
    await page.locator('#First-name').fill('one');
    await next().click();
    await page.getByText('Step 2 of 3').waitFor();
    await page.locator('#Second-name').fill('two');
    await next().click();
    await page.getByText('Step 3 of 3').waitFor();
    await page.locator('#Third-name').fill('three');
    await page.getByRole('button', { name: 'Submit', exact: true }).click();
    await page.getByTestId('stepper-log').getByText('[').waitFor();
    expect(await logOf('stepper-log')).toBe('[{"name":"one"},{"name":"two"},{"name":"three"}]');
  });

  it('goes back without checking the step and shows the earlier step with its defaults', async () => {
    await page.locator('#Third-name').fill('');
    await page.locator('ol').getByRole('button', { name: 'Back', exact: true }).click();
    await page.getByText('Step 2 of 3').waitFor();
    expect(await page.locator('#Second-name').inputValue()).toBe('');
    await page.locator('#Second-name').fill('again');
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByText('Step 3 of 3').waitFor();
    await page.locator('#Third-name').fill('three');
    await page.getByRole('button', { name: 'Submit', exact: true }).click();
    await page.waitForFunction(() => document.querySelector('[data-testid="stepper-log"]')?.textContent?.includes('|'));
    expect((await logOf('stepper-log'))?.split('|').at(-1)).toBe('[{"name":"one"},{"name":"again"},{"name":"three"}]');
  });
  it("takes Enter in a step's field as its next button: checked, then on, and submitted on the last step", async () => {
    await page.locator('ol').getByRole('button', { name: 'Back', exact: true }).click();
    await page.getByText('Step 2 of 3').waitFor();
    await page.locator('#Second-name').press('Enter');
    await page.getByText('Form invalid. Cannot proceed yet').first().waitFor();
    expect(await page.getByText('Step 2 of 3').isVisible()).toBe(true);
    await page.locator('#Second-name').fill('by key');
    await page.locator('#Second-name').press('Enter');
    await page.getByText('Step 3 of 3').waitFor();
    await page.locator('#Third-name').fill('last');
    await page.locator('#Third-name').press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-testid="stepper-log"]')?.textContent?.includes('last'));
    expect((await logOf('stepper-log'))?.split('|').at(-1)).toBe('[{"name":"one"},{"name":"by key"},{"name":"last"}]');
  });
});

describe('navigation bar', () => {
  // The router moves after the press has been handled: the shown location is
  // read once it has arrived, or once the wait has run out.
  const locationOnceAt = async (page: Page, expected: string) => {
    await page
      .waitForFunction((want) => document.querySelector('[data-testid="location"]')?.textContent === want, expected, { timeout: 10_000 })
      .catch(() => undefined);
    return page.getByTestId('location').textContent();
  };

  it('shows five buttons when wide, with back disabled and links followed', async () => {
    const wide = await openGallery(chromium.context, url(), 1200);
    const bar = wide.getByTestId('navbar-wide');
    expect(await bar.isVisible()).toBe(true);
    expect(await wide.getByTestId('navbar-narrow').isVisible()).toBe(false);
    expect(await bar.locator('button, a').count()).toBe(5);
    expect(await bar.getByRole('button', { name: 'Back' }).isDisabled()).toBe(true);
    await bar.getByRole('link', { name: 'Forward' }).click();
    expect(await locationOnceAt(wide, '/forward-target')).toBe('/forward-target');
    await wide.close();
  });

  it('folds into a menu when narrow, with a disabled Back item and no settings item', async () => {
    const narrow = await openGallery(chromium.context, url(), 500);
    expect(await narrow.getByTestId('navbar-wide').isVisible()).toBe(false);
    await narrow.getByRole('button', { name: 'Menu' }).click();
    const menu = narrow.getByTestId('navbar-menu');
    await menu.waitFor();
    expect((await menu.getByRole('menuitem').allTextContents()).map(words)).toEqual(['Back', 'Forward', 'Account', 'Help']);
    expect(await menu.getByRole('menuitem', { name: 'Back' }).getAttribute('aria-disabled')).toBe('true');
    await menu.getByRole('menuitem', { name: 'Account' }).click();
    expect(await locationOnceAt(narrow, '/account')).toBe('/account');
    await narrow.close();
  });
});
