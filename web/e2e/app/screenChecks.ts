import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Locator, Page, Route } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { CLINICS, PRODUCTION_HOSTS, STORED_SCAN, USERS, patientId, scanMatrix } from './fixtures.ts';
import { fixedColourPairsReport, focusMenuRow, focusedMenuRow, menusClosed, quietAnimations, screenFaults } from '../accessibilityChecks.ts';
import { windowFitFaults } from '../windowFit.ts';
import { APP, launchAppBrowser, openPage, signInFromLanding, standIn, toast, type AppBrowser } from './harness.ts';

// Every screen as each kind of user sees it: axe finds no serious or critical
// fault, the keyboard alone reaches every control with a visible focus ring,
// every popup opens with Enter and closes with Escape, handing focus back to
// the control that opened it, a row that opens something opens with Enter,
// and no emoji is drawn as an empty box. A new screen is one row in SCREENS.
// The kinds of user are checked in test files of their own (accessibility-*.app.test.ts),
// which run side by side, each with its own stand-ins.

export type UserKind = 'signed out' | 'clinician' | 'owner' | 'administrator';

interface Screen {
  name: string;
  path: string;
  /** Shown once the screen has its data. */
  ready: (page: Page) => Locator;
  /** A table row that opens something: Enter on it must go where a click goes. */
  row?: { locator: (page: Page) => Locator; opens: RegExp };
  /** Steps from the screen's first state to the one this row checks (a later wizard step). */
  prepare?: (page: Page) => Promise<void>;
  /** Popups it must offer, by opener (see screenFaults). */
  popups?: string[];
  /** Its popups are the same as another row's, which checks them (a screen where each key press is slow). */
  popupsCheckedElsewhere?: boolean;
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
  await focusMenuRow(page, (text) => text.includes(choice));
  await page.keyboard.press('Enter');
  await menusClosed(page);
}

/** Holds the answers to matching requests until the check is done, so a screen that moves on by itself stays put. */
function holdRequests(matches: (url: URL) => boolean, afterwards?: (page: Page) => Promise<unknown>) {
  return async (page: Page) => {
    const held: Route[] = [];
    const hold = (route: Route) => void held.push(route);
    await page.route(matches, hold);
    return async () => {
      await page.unroute(matches, hold);
      await Promise.all(held.map((route) => route.abort().catch(() => undefined)));
      await afterwards?.(page);
    };
  };
}

const holdApi = (procedure: string, afterwards?: (page: Page) => Promise<unknown>) =>
  holdRequests((url) => url.origin === PRODUCTION_HOSTS.api && url.pathname.includes(procedure), afterwards);

const spinner = (page: Page) => page.getByRole('progressbar', { name: 'Loading' }).first();
/** The frame of the screen just opened: the screen before's frame is marked as it is left (see goInApp). */
const content = (page: Page) => page.locator('#page-content-container:not([data-left-behind])');

/**
 * A session of Patient 06 with three scans, one tagged, opened with a profile
 * whose tabs hold every tile a production build offers: the scanning
 * controls, the scans table, a zone graph and a tile still to be chosen; the
 * notes, biometrics and a graph still to be set up; the 3D body with the organ values; the statistics,
 * histograms, data matrix and biological age.
 */
const WORKSPACE = {
  session: '7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c11',
  assessment: '7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c12',
  scans: [21, 22, 23].map((n) => `7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c${n}`),
  tabs: ['Scan Viewer', 'Records', 'Organ Viewer', 'Analysis'],
};

function workspaceProfile(now: number) {
  const id = (n: number) => `7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4d${String(n).padStart(2, '0')}`;
  const tab = (n: number, tiles: [string, Record<string, unknown>][]) => {
    const ids = tiles.map((_, index) => id(n * 10 + index + 1));
    // Tiles side by side, the later ones stacked: a layout of every size.
    const stack = (from: number): unknown => (from === ids.length - 1 ? ids[from] : { direction: 'column', first: ids[from], second: stack(from + 1), splitPercentage: 50 });
    return {
      tab_id: id(n * 10), tab_name: WORKSPACE.tabs[n],
      layout: {
        tiles: tiles.map(([component_id, component_options], index) => ({ tile_id: ids[index], component_id, component_options })),
        mosaic_layout: { direction: 'row', first: ids[0], second: stack(1), splitPercentage: 50 },
      },
    };
  };
  return {
    profile_id: id(99), profile_name: 'Default Profile', ownership: { global: true }, created_at: now, updated_at: now,
    tabs: [
      tab(0, [['SESSION_SCANS_TABLE', {}], ['SESSION_CONTROLS', {}], ['ZONES_EQUATION_GRAPH', { graph_view_mode: MEAN_ZONES_GROUP_ID }], ['SELECT_COMPONENT', {}]]),
      tab(1, [['SESSION_NOTES', {}], ['BIOMETRICS_UPLOAD_FORM', {}], ['ZONES_EQUATION_GRAPH', {}]]),
      tab(2, [['BODY_3D_VIEW', {}], ['ORGAN_VALUE_CHART', {}], ['ORGAN_VALUE_PIE', {}]]),
      tab(3, [
        ['SESSION_STATISTICS', { visible_session_statistics: ['num_scans', 'selected_scan', 'selected_scan_mean', 'scan_progress'] }],
        ['HISTOGRAM', { zones_group_id: MEAN_ZONES_GROUP_ID }], ['SCAN_DATAMATRIX', {}], ['BIOLOGICAL_AGE_INFERENCE_COMPONENT', {}],
      ]),
    ],
  };
}

// The built-in "Mean" zones group, which every clinic has.
const MEAN_ZONES_GROUP_ID = '53fdc777-2236-4808-a755-97d8843cac90';

const workspacePath = () =>
  `/load_scan_session?${patient(6, '&patient_sex=female')}&session_id=${WORKSPACE.session}&session_start_time=${Date.now() - 2 * 3_600_000}`;

/** Waits for the workspace, then moves to the named tab with the arrow keys alone. */
const workspaceTab = (name: string) => async (page: Page) => {
  await page.waitForURL(/\/scan_session\?/, { timeout: 20_000 });
  const selected = page.getByRole('tab', { selected: true });
  await selected.waitFor();
  await selected.focus();
  for (let presses = 0; presses < WORKSPACE.tabs.length && (await selected.textContent()) !== name; presses++) await page.keyboard.press('ArrowRight');
  await page.getByRole('tab', { name, exact: true, selected: true }).waitFor();
};

const workspaceScreens: Screen[] = ([
  {
    name: 'workspace, scans', path: '', prepare: workspaceTab('Scan Viewer'), ready: cell('Baseline'),
    popups: ['Tab menu', 'Tab menu > Rename active tab', 'Tile menu > Update tile settings', 'Row actions', 'Select a session component'],
  },
  {
    name: 'workspace, records', path: '', prepare: workspaceTab('Records'), ready: (page) => page.getByLabel('Scan Session Notes'),
    popups: ['Update tile settings'],
  },
  { name: 'workspace, organ values', path: '', prepare: workspaceTab('Organ Viewer'), ready: (page) => page.locator('canvas').first() },
  {
    // A scan chosen for the age inference: its name is longer than the half-wide tile.
    name: 'workspace, analysis', path: '', ready: text(/Biological Age/i), popups: ['Tile menu > Update tile settings'],
    prepare: async (page) => {
      await workspaceTab('Analysis')(page);
      await chooseByKeyboard(page, page.locator('#select-session-scan-for-inference'), '(#1) Scan taken at');
    },
  },
] satisfies Screen[]).map((screen) => ({ ...screen, get path() { return workspacePath(); } }));

const clinicianScreens: Screen[] = [
  { name: 'patients', path: `/patients?clinic_id=${riverside}`, ready: cell('Patient 01'), row: { locator: rowOf('Patient 01'), opens: /\/patient\?/ } },
  { name: 'add patient', path: `/add_patient?clinic_id=${riverside}`, ready: (page) => page.locator('#firstName') },
  { name: 'patient overview', path: `/patient?${patient(5, '&patient_sex=female')}`, ready: (page) => page.getByRole('link', { name: 'View past sessions' }) },
  { name: 'past sessions', path: `/past_scan_sessions?${patient(5)}`, ready: cell('Keyboard Check'), row: { locator: rowOf('Keyboard Check'), opens: /\/scan_session\?/ } },
  { name: 'start session wizard', path: `/start_scan_session?${patient(5)}`, ready: (page) => page.getByRole('button', { name: 'Next', exact: true }) },
  {
    // The placement picture, whose marks the slideshow's buttons must leave in view.
    name: 'start session wizard, electrodes', path: `/start_scan_session?${patient(5)}`, ready: text('Electrode Placement Locations'),
    prepare: async (page) => {
      await nextStep(page);
      await page.getByRole('button', { name: 'Next slide' }).focus();
      await page.keyboard.press('Enter');
    },
  },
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
    // Without its session the loader goes back to the patient: let it before the next screen.
    setUp: holdApi('scan_sessions.get_scan_session', (page) => page.waitForURL(/\/patient\?/)), ready: text('Preparing Scan Session...'),
  },
  { name: 'raw scan', path: `/view_raw_scan?${new URLSearchParams(STORED_SCAN)}`, ready: (page) => page.getByRole('button', { name: /Run Age Prediction/ }) },
  { name: 'account', path: '/account', ready: cell('Riverside Clinic') },
  {
    name: 'after sign-in', path: '/auth/on-login-success', ready: spinner,
    // Without its clinics the screen sends the user to the dashboard: let it go there before the next screen.
    setUp: holdApi('clinics.list', (page) => page.waitForURL(/\/dashboard$/)),
  },
  ...workspaceScreens,
];

const SCREENS: Record<UserKind, Screen[]> = {
  'signed out': [
    { name: 'landing', path: '/', ready: (page) => page.getByRole('button', { name: 'Log in' }) },
    { name: 'not found', path: '/no_such_screen', ready: text(/404|not found/i) },
    // The sign-in page leaves for the identity provider at once: held there, it shows what it shows on the way.
    {
      name: 'sign-in start', path: '/auth/login', ready: spinner,
      // The provider answers "No Content", so the browser stays on the page it was leaving.
      setUp: async (page) => {
        const matches = (url: URL) => url.origin === PRODUCTION_HOSTS.identity;
        const stay = (route: Route) => route.fulfill({ status: 204 });
        await page.route(matches, stay);
        return () => page.unroute(matches, stay);
      },
    },
    {
      // Back from the identity provider with a code, while the code is exchanged for tokens.
      name: 'sign-in callback', path: '/', setUp: holdRequests((url) => url.origin === PRODUCTION_HOSTS.identity && url.pathname === '/oauth/token'),
      prepare: async (page) => {
        await page.getByRole('button', { name: 'Log in' }).click();
        await page.waitForURL(`${PRODUCTION_HOSTS.identity}/**`);
        await page.getByRole('button', { name: new RegExp(USERS.clinician.name) }).click();
        await page.waitForURL(/\/auth\/authorize\?/);
      },
      ready: spinner,
    },
  ],
  clinician: clinicianScreens,
  owner: [
    { name: 'dashboard', path: '/dashboard', ready: (page) => page.getByRole('link', { name: /Account/ }).first() },
    { name: 'account', path: '/account', ready: cell('Hillside Clinic'), row: { locator: rowOf('Hillside Clinic'), opens: /\/patients\?clinic_id=/ } },
    { name: 'patients', path: `/patients?clinic_id=${riverside}`, ready: cell('Patient 01'), row: { locator: rowOf('Patient 02'), opens: /\/patient\?/ } },
    { name: 'clinic settings', path: `/clinic_settings?clinic_id=${riverside}`, ready: content },
    ...([['users', 'Add a clinician'], ['assessments', 'Create assessment for clinic'], ['zones', 'Create zones group']] as const).map(([view, control]) => ({
      name: `clinic settings, ${view}`, path: `/clinic_settings?clinic_id=${riverside}&settings_view=${view[0]!.toUpperCase()}${view.slice(1)}`,
      ready: (page: Page) => page.getByRole(view === 'zones' ? 'link' : 'button', { name: control }),
      popups: { users: ['Add a clinician', 'Transfer clinic ownership'], assessments: ['Create assessment for clinic'], zones: [] }[view],
    })),
    { name: 'zones editor', path: `/zones_editor?clinic_id=${riverside}`, ready: content },
    {
      // A zone's equation: its variable's menu offers the block editor's dialogs.
      name: 'zones editor, with a zone', path: `/zones_editor?clinic_id=${riverside}`, ready: (page) => page.getByRole('button', { name: /^Remove zone/ }).first(),
      popups: ['Select a color', 'Mean of F1/B1', 'Mean of F1/B1 > Replace variable', 'Mean of F1/B1 > Add to variable'],
      prepare: async (page) => {
        await page.getByRole('button', { name: 'Add a zone', exact: true }).focus();
        await page.keyboard.press('Enter');
      },
    },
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
    ...['/admin', '/admin/manage_clinics', '/admin/manage_assessments', '/admin/create_clinic', '/admin/import_legacy_data',
      '/admin/export_anonymized_dataset', '/admin/legacy_xlsx_scan_converter'].map((path) => ({ name: path, path, ready: content })),
    { name: '/admin/manage_users', path: '/admin/manage_users', ready: (page) => page.getByRole('button', { name: 'Create a new user' }), popups: ['Create a new user'] },
  ],
};

const SIGN_IN: Record<Exclude<UserKind, 'signed out'>, { user: string; landing: RegExp }> = {
  clinician: { user: USERS.clinician.name, landing: /\/patients\?clinic_id=/ },
  owner: { user: USERS.owner.name, landing: /\/dashboard$/ },
  administrator: { user: USERS.administrator.name, landing: /\/dashboard$/ },
};

/**
 * In-app navigation, as a link does it: a fresh load of a signed-in route goes
 * through sign-in first. The router moves a moment later, so the frame of the
 * screen being left is marked first, for `content` to wait for the next one.
 */
async function goInApp(page: Page, path: string): Promise<void> {
  await page.evaluate((target) => {
    document.querySelectorAll('#page-content-container').forEach((frame) => frame.setAttribute('data-left-behind', ''));
    window.history.pushState({}, '', target);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

/**
 * The popups each screen's check opened, by screen: the same screen at the
 * other window size opens only those it has that were not opened already
 * (its menus and dialogs are the same components, drawn the same way).
 */
const popupsChecked = new Map<string, Set<string>>();

async function checkScreen(page: Page, screen: Screen, kind: UserKind, width: keyof typeof VIEWPORTS): Promise<void> {
  await screen.prepare?.(page);
  await screen.ready(page).waitFor({ timeout: 20_000 });
  // A screen held mid-way has a request outstanding for as long as it is checked.
  if (screen.setUp === undefined) await page.waitForLoadState('networkidle');
  if (width === 'narrow') {
    // The desktop window opens at 800 x 600: every control and word must be usable there.
    await quietAnimations(page);
    expect(await windowFitFaults(page), `what the 800 x 600 window costs ${screen.name}`).toEqual([]);
  }
  const key = `${kind}: ${screen.name}`;
  const checked: string[] = [];
  const faults = await screenFaults(page, screen.name, {
    popups: !screen.popupsCheckedElsewhere, expectedPopups: screen.popups, popupsChecked: popupsChecked.get(key), checked,
  });
  expect(faults, `accessibility faults on ${screen.name}`).toEqual({});
  popupsChecked.set(key, new Set([...(popupsChecked.get(key) ?? []), ...checked]));

  if (screen.row !== undefined) {
    const row = screen.row.locator(page);
    await row.focus();
    await page.keyboard.press('Enter');
    await page.waitForURL(screen.row.opens, { timeout: 10_000 });
  }
}

// The wide window and the narrow one the screens are also drawn for, where the navigation and tables fold:
// the desktop window's own size, where each screen is also checked to fit.
const VIEWPORTS = { wide: { width: 1280, height: 800 }, narrow: { width: 800, height: 600 } };

/** Walks a menu from the keyboard: Enter opens it, the arrow keys reach each named row, a submenu opens to the right. */
async function chooseFromMenu(page: Page, opener: Locator, rows: string[]): Promise<void> {
  await opener.focus();
  await page.keyboard.press('Enter');
  for (const row of rows) {
    const reached = await focusMenuRow(page, (text) => text === row);
    if (!reached.submenu) {
      await page.keyboard.press('Enter');
      await menusClosed(page);
      continue;
    }
    await page.keyboard.press('ArrowRight');
    // Into the submenu before its rows are walked, or the walk would go on in this one.
    await expect.poll(async () => {
      const focused = await focusedMenuRow(page);
      return focused.inNewestMenu && focused.text !== reached.text;
    }, { timeout: 10_000 }).toBe(true);
  }
}

/**
 * Registers the checks of the screens of the given kinds of user, each at both
 * window sizes (the wide one first: the narrow one opens only the popups the
 * wide one did not), and with `keyboardWorkspace` the workspace walked from the
 * keyboard alone; the file's records are seeded first.
 */
export function checkScreensOf(kinds: UserKind[], { keyboardWorkspace = false } = {}): void {
  beforeAll(async () => {
    const now = Date.now();
    const created = now - 5 * 3_600_000;
    const seeded = await fetch(`${standIn('apiUrl')}/__test/seed`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        assessments: [
          {
            assessment_id: SESSION.assessment, title: 'Keyboard Check', objective: 'Reach every control', ownership: { clinic_id: riverside },
            // A word longer than the summary is wide, as a pasted address is.
            description: 'See https://clinic.example/protocols/keyboard-check-without-a-mouse-for-every-single-control-on-the-screen first.',
          },
          { assessment_id: WORKSPACE.assessment, title: 'Workspace Check', objective: 'Use every tile', tags: [{ name: 'Baseline' }, { name: 'After treatment' }], ownership: { clinic_id: riverside } },
        ],
        sessions: [
          { session_id: SESSION.session, created_at: created, user_id: USERS.clinician.uid, patient_id: patientId(5), clinic_id: riverside, assessment_id: SESSION.assessment },
          { session_id: WORKSPACE.session, created_at: now - 2 * 3_600_000, user_id: USERS.clinician.uid, patient_id: patientId(6), clinic_id: riverside, assessment_id: WORKSPACE.assessment },
        ],
        scans: WORKSPACE.scans.map((scan_id, index) => ({
          scan_id, session_id: WORKSPACE.session, clinic_id: riverside, patient_id: patientId(6), user_id: USERS.clinician.uid,
          data: scanMatrix((f, b) => 1100 + 60 * index + 20 * f + 9 * b, now - 7_000_000 + index * 60_000),
          measurement_time: now - 7_000_000 + index * 60_000, uploaded_at: now - 6_990_000 + index * 60_000,
        })),
        tags: [{
          scan_tag_ref_id: '7a2c0e3b-1d4f-4a6b-9c8d-0e1f2a3b4c31', assessment_id: WORKSPACE.assessment, tag_name: 'Baseline', scan_id: WORKSPACE.scans[0],
          session_id: WORKSPACE.session, user_id: USERS.clinician.uid, clinic_id: riverside, tag_time: now - 6_900_000, uploaded_at: now - 6_890_000,
        }],
        session_profiles: [workspaceProfile(now)],
      }),
    });
    if (!seeded.ok) throw new Error(`seeding failed: ${await seeded.text()}`);
  });

  afterAll(() => {
    for (const line of fixedColourPairsReport()) console.log(`[accessibility] ${line}`);
  });

  describe.each(kinds.flatMap((kind) => (['wide', 'narrow'] as const).map((width) => [kind, width] as const)))('screens %s, %s', (kind, width) => {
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
        await checkScreen(page, screen, kind, width);
        // QUORVANE_SCREENSHOTS=<folder> keeps a picture of every screen checked, to look at.
        const folder = process.env.QUORVANE_SCREENSHOTS;
        if (folder) {
          await page.evaluate(() => window.scrollTo(0, 0));
          await page.screenshot({ path: join(folder, `${kind}-${width}-${screen.name}.png`.replace(/[^\w.-]+/g, '-')), fullPage: true });
        }
      } catch (error) {
        // What the screen looked like when it failed, for whoever reads the failure.
        const shot = join(tmpdir(), `accessibility-${kind}-${width}-${screen.name}.png`.replace(/[^\w.-]+/g, '-'));
        await page.screenshot({ path: shot }).then(() => console.error(`[accessibility] ${screen.name} failed at ${page.url()}; screenshot ${shot}`), () => undefined);
        throw error;
      } finally {
        await release?.();
      }
    });
  });

  if (!keyboardWorkspace) return;

  describe('the workspace from the keyboard alone', () => {
    let browser: AppBrowser;
    let page: Page;

    beforeEach(({ onTestFailed, task }) => {
      onTestFailed(async () => {
        const shot = join(tmpdir(), `accessibility-keyboard-${task.name}.png`.replace(/[^\w.-]+/g, '-'));
        await page.screenshot({ path: shot }).then(() => console.error(`[accessibility] screenshot ${shot}`), () => undefined);
        // What the page showed, in words, for a run whose pictures are not kept.
        const state = await page.evaluate(() => ({
          url: location.pathname,
          focused: `${document.activeElement?.tagName ?? ''} ${document.activeElement?.getAttribute('aria-label') ?? (document.activeElement?.textContent ?? '').slice(0, 60)}`,
          dialogs: [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')].map((dialog) => (dialog.textContent ?? '').slice(0, 80)),
          menus: [...document.querySelectorAll('[role="menu"]')].map((menu) => (menu.textContent ?? '').slice(0, 120)),
          status: [...document.querySelectorAll('[role="status"], [role="alert"]')].map((toast) => (toast.textContent ?? '').slice(0, 120)),
        })).catch((error: unknown) => String(error));
        console.error(`[accessibility] page when "${task.name}" failed: ${JSON.stringify(state)}`);
      });
    });

    beforeAll(async () => {
      browser = await launchAppBrowser();
      page = await openPage(browser.context);
      await page.setViewportSize(VIEWPORTS.wide);
      await signInFromLanding(page, SIGN_IN.clinician.user);
      await page.waitForURL(SIGN_IN.clinician.landing);
      await goInApp(page, workspacePath());
      await workspaceTab('Scan Viewer')(page);
      // Out of the way of the menus: a pointer resting over a menu moves its focus as the page lays out.
      await page.mouse.move(0, 0);
    });

    afterAll(async () => {
      await browser?.close();
    });

    it('tags a scan from its row\'s menu', async () => {
      const second = rowOf('2')(page);
      await chooseFromMenu(page, second.getByRole('button', { name: 'Row actions' }), ['Tag as...', 'Tag as After treatment']);
      await second.getByRole('cell', { name: 'After treatment' }).waitFor();
      await expect.poll(async () => {
        const held = (await (await fetch(`${standIn('apiUrl')}/__test/session?session_id=${WORKSPACE.session}`)).json()) as { tags: { scan_id: string; tag_name: string }[] };
        return held.tags.filter((tag) => tag.scan_id === WORKSPACE.scans[1]).map((tag) => tag.tag_name);
      }, { timeout: 15_000 }).toEqual(['After treatment']);
    });

    it('puts a component in a fresh tile, changes a tile\'s settings and renames the tab', async () => {
      await chooseByKeyboard(page, page.getByRole('button', { name: /Select a session component/ }), 'Session Notes');
      await page.getByRole('button', { name: 'Replace tile component' }).focus();
      await page.keyboard.press('Enter');
      await page.getByLabel('Scan Session Notes').waitFor();

      const graphMenu = page.locator('[id^="tile-toolbar-"]').filter({ hasText: 'Zones Equation Graph' }).getByRole('button', { name: 'Tile menu' });
      await chooseFromMenu(page, graphMenu, ['Update tile settings']);
      const settings = page.getByRole('dialog');
      await chooseByKeyboard(page, settings.getByRole('button', { name: /Mean/ }), 'Mean');
      await settings.getByRole('button', { name: 'Edit Tile Settings' }).focus();
      await page.keyboard.press('Enter');
      await expect.poll(() => toast(page, 'Successfully updated settings for tile component.').count()).toBe(1);
      await expect.poll(() => graphMenu.evaluate((element) => element === document.activeElement)).toBe(true);

      await chooseFromMenu(page, page.getByRole('button', { name: 'Tab menu' }), ['Rename active tab']);
      await page.getByLabel('New Tab Name').fill('Scans by keyboard');
      // Enter in the name's field submits the dialog's form.
      await page.keyboard.press('Enter');
      await page.getByRole('tab', { name: 'Scans by keyboard', selected: true }).waitFor();
    });
  });
}
