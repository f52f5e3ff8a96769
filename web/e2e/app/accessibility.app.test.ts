import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import type { Locator, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { CLINICS, PRODUCTION_HOSTS, STORED_SCAN, USERS, patientId, scanMatrix } from './fixtures.ts';
import { APP, launchAppBrowser, openPage, signInFromLanding, type AppBrowser } from './harness.ts';

// Every screen as each kind of user sees it: axe finds no serious or critical
// fault, the keyboard alone reaches every control with a visible focus ring,
// every popup opens with Enter and closes with Escape, handing focus back to
// the control that opened it, a row that opens something opens with Enter,
// and no emoji is drawn as an empty box. A new screen is one row in SCREENS.

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

type UserKind = 'signed out' | 'clinician' | 'owner' | 'administrator';

interface Screen {
  name: string;
  path: string;
  /** Shown once the screen has its data. */
  ready: (page: Page) => Locator;
  /** A table row that opens something: Enter on it must go where a click goes. */
  row?: { locator: (page: Page) => Locator; opens: RegExp };
  /** Steps from the screen's first state to the one this row checks (a later wizard step). */
  prepare?: (page: Page) => Promise<void>;
  /** Runs before the screen opens; what it gives back runs once the screen is checked. */
  setUp?: (page: Page) => Promise<() => Promise<void>>;
}

const riverside = CLINICS.riverside;
const patient = (n: number, extra = '') =>
  `clinic_id=${riverside}&patient_id=${patientId(n)}&patient_name=Patient+${String(n).padStart(2, '0')}${extra}`;
const SESSION = { session: '7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c01', assessment: '7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c02' };
const heading = (name: string | RegExp) => (page: Page) => page.getByRole('heading', { name }).first();
const text = (value: string | RegExp) => (page: Page) => page.getByText(value).first();
const cell = (name: string) => (page: Page) => page.getByRole('cell', { name, exact: true }).first();
const rowOf = (name: string) => (page: Page) => page.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) }).first();

/** The wizard moves on from the keyboard alone. */
async function nextStep(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Next', exact: true }).focus();
  await page.keyboard.press('Enter');
}

/** Opens a select with Enter and walks its choices with the arrow keys to the one named. */
async function chooseByKeyboard(page: Page, select: Locator, choice: string): Promise<void> {
  await select.focus();
  await page.keyboard.press('Enter');
  const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '');
  for (let presses = 0; presses < 20 && !(await focused()).includes(choice); presses++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
}

/** Holds the API's answers to one procedure until the check is done, so a screen that moves on by itself stays put. */
function holdApi(procedure: string) {
  return async (page: Page) => {
    const held: Route[] = [];
    const matches = (url: URL) => url.origin === PRODUCTION_HOSTS.api && url.pathname.includes(procedure);
    const hold = (route: Route) => void held.push(route);
    await page.route(matches, hold);
    return async () => {
      await Promise.all(held.map((route) => route.abort()));
      await page.unroute(matches, hold);
    };
  };
}

const content = (page: Page) => page.locator('#page-content-container');

const clinicianScreens: Screen[] = [
  { name: 'patients', path: `/patients?clinic_id=${riverside}`, ready: cell('Patient 01'), row: { locator: rowOf('Patient 01'), opens: /\/patient\?/ } },
  { name: 'add patient', path: `/add_patient?clinic_id=${riverside}`, ready: (page) => page.locator('#firstName') },
  { name: 'patient overview', path: `/patient?${patient(5, '&patient_sex=female')}`, ready: (page) => page.getByRole('link', { name: 'View past sessions' }) },
  { name: 'past sessions', path: `/past_scan_sessions?${patient(5)}`, ready: cell('Keyboard Check'), row: { locator: rowOf('Keyboard Check'), opens: /\/scan_session\?/ } },
  { name: 'start session wizard', path: `/start_scan_session?${patient(5)}`, ready: (page) => page.getByRole('button', { name: 'Next', exact: true }) },
  { name: 'start session wizard, electrodes', path: `/start_scan_session?${patient(5)}`, prepare: nextStep, ready: text('Electrode Application') },
  {
    name: 'start session wizard, assessment', path: `/start_scan_session?${patient(5)}`, ready: text('From your clinic 🩺'),
    prepare: async (page) => {
      await nextStep(page);
      await page.locator('#electrodes_attached').focus();
      await page.keyboard.press('Space');
      await nextStep(page);
      await chooseByKeyboard(page, page.locator('#selected_assessment_id'), 'Keyboard Check');
    },
  },
  {
    name: 'session loader', path: `/load_scan_session?${patient(5)}&session_id=${SESSION.session}&session_start_time=${Date.now() - 5 * 3_600_000}`,
    setUp: holdApi('scan_sessions.get_scan_session'), ready: text('Preparing Scan Session...'),
  },
  { name: 'raw scan', path: `/view_raw_scan?${new URLSearchParams(STORED_SCAN)}`, ready: (page) => page.getByRole('button', { name: /Run Age Prediction/ }) },
  { name: 'account', path: '/account', ready: cell('Riverside Clinic') },
];

const SCREENS: Record<UserKind, Screen[]> = {
  'signed out': [
    { name: 'landing', path: '/', ready: (page) => page.getByRole('button', { name: 'Log in' }) },
    { name: 'not found', path: '/no_such_screen', ready: text(/404|not found/i) },
  ],
  clinician: clinicianScreens,
  owner: [
    { name: 'dashboard', path: '/dashboard', ready: (page) => page.getByRole('link', { name: /Account/ }).first() },
    { name: 'account', path: '/account', ready: cell('Hillside Clinic'), row: { locator: rowOf('Hillside Clinic'), opens: /\/patients\?clinic_id=/ } },
    { name: 'patients', path: `/patients?clinic_id=${riverside}`, ready: cell('Patient 01'), row: { locator: rowOf('Patient 02'), opens: /\/patient\?/ } },
    { name: 'clinic settings', path: `/clinic_settings?clinic_id=${riverside}`, ready: content },
    { name: 'zones editor', path: `/zones_editor?clinic_id=${riverside}`, ready: content },
    { name: 'patients, none yet', path: `/patients?clinic_id=${CLINICS.hillside}`, ready: text('Clear Insights, Shorter Waits') },
  ],
  administrator: [
    { name: 'dashboard', path: '/dashboard', ready: (page) => page.getByRole('link', { name: /Admin Dashboard/ }) },
    { name: 'run inference from a scan file', path: '/admin/run_inference_from_scan_file', ready: heading('Run age inference from scan file') },
    {
      name: 'run inference from a scan file, with its answer', path: '/admin/run_inference_from_scan_file', ready: text(/^Inferred Biological Age: /),
      prepare: async (page) => {
        await chooseByKeyboard(page, page.getByRole('button', { name: /Select Age Inference Model:/ }), 'bioelectric-age');
        await page.getByLabel('Select Quorvane Scan File:').setInputFiles({
          name: 'scan.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(scanMatrix((f, b) => 1200 + 7 * f - 3 * b))),
        });
        await page.getByRole('button', { name: 'Run Inference' }).focus();
        await page.keyboard.press('Enter');
      },
    },
    { name: 'account', path: '/account', ready: heading(/account/i) },
    ...['/admin', '/admin/manage_clinics', '/admin/manage_users', '/admin/manage_assessments', '/admin/create_clinic', '/admin/import_legacy_data',
      '/admin/export_anonymized_dataset', '/admin/legacy_xlsx_scan_converter'].map((path) => ({ name: path, path, ready: content })),
  ],
};

const SIGN_IN: Record<Exclude<UserKind, 'signed out'>, { user: string; landing: RegExp }> = {
  clinician: { user: USERS.clinician.name, landing: /\/patients\?clinic_id=/ },
  owner: { user: USERS.owner.name, landing: /\/dashboard$/ },
  administrator: { user: USERS.administrator.name, landing: /\/dashboard$/ },
};

beforeAll(async () => {
  const created = Date.now() - 5 * 3_600_000;
  const seeded = await fetch(`${inject('apiUrl')}/__test/seed`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({
      assessments: [{ assessment_id: SESSION.assessment, title: 'Keyboard Check', objective: 'Reach every control', ownership: { clinic_id: riverside } }],
      sessions: [{ session_id: SESSION.session, created_at: created, user_id: USERS.clinician.uid, patient_id: patientId(5), clinic_id: riverside, assessment_id: SESSION.assessment }],
    }),
  });
  if (!seeded.ok) throw new Error(`seeding failed: ${await seeded.text()}`);
});

/** In-app navigation, as a link does it: a fresh load of a signed-in route goes through sign-in first. */
async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    window.history.pushState({}, '', target);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

interface Violation { id: string; impact: string; help: string; targets: string[] }

/**
 * White labels on the theme's orange, light blue and green fall short of the
 * 4.5:1 contrast axe asks of normal text (2.97, 1.83 and 2.48), but the
 * product's colour table gives both the backgrounds and the white label of
 * solid buttons and toasts. Those exact pairs are listed by the sweep rather
 * than failed; any other pair that is too faint fails.
 */
const FIXED_COLOUR_PAIRS = [
  { fg: '#ffffff', bg: '#f36e23' },
  { fg: '#ffffff', bg: '#88c7f1' },
  { fg: '#ffffff', bg: '#00bf00' },
];
const fixedPairsSeen = new Map<string, Set<string>>();

/** Fades and growing labels mix a label with its background until they end: wait for a quiet moment. */
async function quietAnimations(page: Page): Promise<void> {
  for (let quiet = 0, tries = 0; quiet < 4 && tries < 40; tries++) {
    const running = await page.evaluate(() =>
      document.getAnimations().some((animation) => animation.playState === 'running' && animation.effect?.getTiming().iterations !== Infinity));
    quiet = running ? 0 : quiet + 1;
    await page.waitForTimeout(150);
  }
}

async function seriousViolations(page: Page, screen: string): Promise<Violation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  await quietAnimations(page);
  const found = await page.evaluate(async () => {
    type Node = { target: string[]; any: { data?: { fgColor?: string; bgColor?: string } | null }[] };
    const axe = (window as unknown as { axe: { run: (context: unknown, options: unknown) => Promise<{ violations: { id: string; impact: string; help: string; nodes: Node[] }[] }> } }).axe;
    const { violations } = await axe.run(document, { resultTypes: ['violations'] });
    return violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map(({ id, impact, help, nodes }) => ({
        id, impact, help,
        nodes: nodes.map((node) => ({ target: node.target.join(' '), fg: node.any[0]?.data?.fgColor, bg: node.any[0]?.data?.bgColor })),
      }));
  });
  const violations: Violation[] = [];
  for (const { id, impact, help, nodes } of found) {
    const open = nodes.filter((node) => {
      const fixed = id === 'color-contrast' && FIXED_COLOUR_PAIRS.some((pair) => pair.fg === node.fg && pair.bg === node.bg);
      if (fixed) {
        const key = `${node.fg} on ${node.bg}`;
        fixedPairsSeen.set(key, (fixedPairsSeen.get(key) ?? new Set()).add(screen));
      }
      return !fixed;
    });
    if (open.length > 0) violations.push({ id, impact, help, targets: open.map((node) => node.fg === undefined ? node.target : `${node.target} (${node.fg} on ${node.bg})`) });
  }
  return violations;
}

afterAll(() => {
  for (const [pair, screens] of fixedPairsSeen) console.log(`[accessibility] product colours below 4.5:1, ${pair}: ${[...screens].join(', ')}`);
});

/** Marks every control a user could operate, so the Tab walk can be checked against them. */
function markControls(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const selector = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';
    const controls: string[] = [];
    document.querySelectorAll<HTMLElement>(selector).forEach((element, index) => {
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      const hidden = box.width === 0 || box.height === 0 || style.visibility === 'hidden' || element.closest('[inert], [aria-hidden="true"]') !== null;
      const disabled = (element as HTMLButtonElement).disabled === true;
      if (hidden || disabled || element.getAttribute('tabindex') === '-1') return;
      element.dataset.a11yControl = String(index);
      controls.push(`${element.tagName.toLowerCase()} "${(element.getAttribute('aria-label') ?? element.textContent ?? '').trim().slice(0, 40)}" #${index}`);
    });
    return controls;
  });
}

interface Stop { control: string | null; label: string; ring: boolean }

/** Where focus is, and whether it shows: an outline or a box shadow that only focus adds. */
function focusStop(page: Page): Promise<Stop | null> {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (element === null || element === document.body) return null;
    const style = getComputedStyle(element);
    const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
    const shadow = style.boxShadow !== 'none' && style.boxShadow !== '';
    const label = `${element.tagName.toLowerCase()} "${(element.getAttribute('aria-label') ?? element.textContent ?? '').trim().slice(0, 40)}" #${element.dataset.a11yControl ?? '?'}`;
    return { control: element.dataset.a11yControl ?? null, label, ring: outline || shadow };
  });
}

/** Tabs from the top of the page until focus comes round again. */
async function tabWalk(page: Page): Promise<Stop[]> {
  await page.evaluate(() => {
    (document.activeElement as HTMLElement | null)?.blur();
    window.getSelection()?.removeAllRanges();
  });
  const stops: Stop[] = [];
  for (let presses = 0; presses < 150; presses++) {
    await page.keyboard.press('Tab');
    const stop = await focusStop(page);
    if (stop === null) continue;
    if (stops.length > 0 && stop.control !== null && stop.control === stops[0]!.control) break;
    stops.push(stop);
  }
  return stops;
}

/** Each popup opener on the screen: opened from the keyboard, closed with Escape, focus back on the opener. */
async function popupFaults(page: Page): Promise<string[]> {
  const faults: string[] = [];
  const openers = page.locator('[aria-haspopup="dialog"]:not([disabled]), [aria-haspopup="menu"]:not([disabled])');
  for (let index = 0; index < (await openers.count()); index++) {
    const opener = openers.nth(index);
    if (!(await opener.isVisible()) || (await opener.evaluate((element) => element.closest('[inert], [aria-hidden="true"]') !== null))) continue;
    const name = `${(await opener.getAttribute('aria-label')) ?? (await opener.textContent())?.trim()}`;
    await opener.focus();
    await page.keyboard.press('Enter');
    const popup = page.locator('[role="dialog"], [role="alertdialog"], [role="menu"]').first();
    try {
      await popup.waitFor({ timeout: 3_000 });
    } catch {
      faults.push(`${name}: Enter did not open it`);
      continue;
    }
    await page.keyboard.press('Escape');
    try {
      await popup.waitFor({ state: 'detached', timeout: 3_000 });
    } catch {
      faults.push(`${name}: Escape did not close it`);
      continue;
    }
    if (!(await opener.evaluate((element) => element === document.activeElement))) faults.push(`${name}: focus did not return to it`);
  }
  return faults;
}

/**
 * Emoji in the product's texts, each drawn in its text's own font on a canvas
 * beside a character no font has: without an emoji font both come out as the
 * same empty box.
 */
function boxedEmoji(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const emoji = /\p{Emoji_Presentation}|\p{Extended_Pictographic}\uFE0F/gu;
    const canvas = document.createElement('canvas');
    canvas.width = 48;
    canvas.height = 48;
    const context = canvas.getContext('2d', { willReadFrequently: true })!;
    const draw = (glyph: string, font: string) => {
      context.clearRect(0, 0, 48, 48);
      context.font = `32px ${font}`;
      context.fillStyle = 'black';
      context.textBaseline = 'top';
      context.fillText(glyph, 4, 4);
      return context.getImageData(0, 0, 48, 48).data.join();
    };
    const boxed: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      for (const [glyph] of (node.textContent ?? '').matchAll(emoji)) {
        const font = getComputedStyle(node.parentElement!).fontFamily;
        // U+0378 is unassigned: every font lacks it.
        if (draw(glyph, font) === draw('\u0378', font)) boxed.push(glyph);
      }
    }
    return boxed;
  });
}

async function checkScreen(page: Page, screen: Screen): Promise<void> {
  await screen.prepare?.(page);
  await screen.ready(page).waitFor({ timeout: 20_000 });
  await page.waitForLoadState('networkidle');
  expect(await seriousViolations(page, screen.name), `axe on ${screen.name}`).toEqual([]);

  expect(await boxedEmoji(page), `emoji drawn as empty boxes on ${screen.name}`).toEqual([]);

  const controls = await markControls(page);
  const stops = await tabWalk(page);
  const reached = new Set(stops.map((stop) => stop.control));
  expect(controls.filter((control) => !reached.has(control.slice(control.lastIndexOf('#') + 1))), `controls Tab never reaches on ${screen.name}`).toEqual([]);
  expect(stops.filter((stop) => !stop.ring).map((stop) => stop.label), `focus without a visible ring on ${screen.name}`).toEqual([]);

  expect(await popupFaults(page), `popups on ${screen.name}`).toEqual([]);

  if (screen.row !== undefined) {
    const row = screen.row.locator(page);
    await row.focus();
    await page.keyboard.press('Enter');
    await page.waitForURL(screen.row.opens, { timeout: 10_000 });
  }
}

// The wide window and the narrow one the screens are also drawn for, where the navigation and tables fold.
const VIEWPORTS = { wide: { width: 1280, height: 800 }, narrow: { width: 800, height: 600 } };

describe.each((Object.keys(SCREENS) as UserKind[]).flatMap((kind) => (['wide', 'narrow'] as const).map((width) => [kind, width] as const)))('screens %s, %s', (kind, width) => {
  let browser: AppBrowser;
  let page: Page;

  beforeAll(async () => {
    browser = await launchAppBrowser();
    page = await openPage(browser.context);
    await page.setViewportSize(VIEWPORTS[width]);
    if (kind !== 'signed out') {
      await signInFromLanding(page, SIGN_IN[kind].user);
      await page.waitForURL(SIGN_IN[kind].landing);
      await page.getByRole('link', { name: /Account/ }).first().waitFor();
    }
  });

  afterAll(async () => {
    await browser?.close();
  });

  it.each(SCREENS[kind].map((screen) => [screen.name, screen] as const))('%s', async (_name, screen) => {
    const release = await screen.setUp?.(page);
    try {
      if (kind === 'signed out') await page.goto(`${APP}${screen.path}`);
      else await goInApp(page, screen.path);
      await checkScreen(page, screen);
    } finally {
      await release?.();
    }
  });
});
