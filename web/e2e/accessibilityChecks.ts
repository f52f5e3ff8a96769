import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import type { Locator, Page } from 'playwright-core';
import { popupOutsideWindow } from './windowFit.ts';

// The accessibility checks every browser harness runs on its screens: axe
// finds no serious or critical fault, the keyboard alone reaches every control
// with a visible focus ring, every popup opens with Enter, passes axe while
// open, and closes with Escape, handing focus back to the control that opened
// it, and no emoji is drawn as an empty box.

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export interface Violation { id: string; impact: string; help: string; targets: string[] }

/**
 * White labels on the theme's orange and green fall short of the 4.5:1
 * contrast axe asks of normal text (2.97 and 2.48), but the product's colour
 * table gives both the backgrounds and the white label of solid buttons and
 * toasts. Those exact pairs are listed by the sweep rather than failed; any
 * other pair that is too faint fails (the light blue, where white read at
 * 1.83 and looked disabled, carries a navy label).
 */
const FIXED_COLOUR_PAIRS = [
  { fg: '#ffffff', bg: '#f36e23' },
  { fg: '#ffffff', bg: '#00bf00' },
];
const fixedPairsSeen = new Map<string, Set<string>>();

/** The product's own colour pairs below 4.5:1 that the checks met, and where: for the run's log. */
export function fixedColourPairsReport(): string[] {
  return [...fixedPairsSeen].map(([pair, screens]) => `product colours below 4.5:1, ${pair}: ${[...screens].join(', ')}`);
}

/** Fades and growing labels mix a label with its background until they end: wait for a quiet moment. */
export async function quietAnimations(page: Page): Promise<void> {
  for (let quiet = 0, tries = 0; quiet < 3 && tries < 40; tries++) {
    const running = await page.evaluate(() =>
      document.getAnimations().some((animation) => animation.playState === 'running' && animation.effect?.getTiming().iterations !== Infinity));
    quiet = running ? 0 : quiet + 1;
    await page.waitForTimeout(100);
  }
}

/** axe's serious and critical findings on the page, or within the element `scope` selects. */
export async function seriousViolations(page: Page, screen: string, scope?: string): Promise<Violation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  await quietAnimations(page);
  const found = await page.evaluate(async (within) => {
    type Node = { target: string[]; any: { data?: { fgColor?: string; bgColor?: string } | null }[] };
    const axe = (window as unknown as { axe: { run: (context: unknown, options: unknown) => Promise<{ violations: { id: string; impact: string; help: string; nodes: Node[] }[] }> } }).axe;
    const context = within === undefined ? document : document.querySelector(within) ?? document;
    const { violations } = await axe.run(context, { resultTypes: ['violations'] });
    return violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map(({ id, impact, help, nodes }) => ({
        id, impact, help,
        nodes: nodes.map((node) => ({ target: node.target.join(' '), fg: node.any[0]?.data?.fgColor, bg: node.any[0]?.data?.bgColor })),
      }));
  }, scope);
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

/**
 * Marks every control a user could operate (within the element `scope`
 * selects, when given), so a Tab walk can be checked against them.
 */
export function markControls(page: Page, scope?: string): Promise<string[]> {
  return page.evaluate((within) => {
    document.querySelectorAll<HTMLElement>('[data-a11y-control]').forEach((element) => delete element.dataset.a11yControl);
    const root = within === undefined ? document : document.querySelector(within) ?? document;
    const selector = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';
    const controls: string[] = [];
    root.querySelectorAll<HTMLElement>(selector).forEach((element, index) => {
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      const hidden = box.width === 0 || box.height === 0 || style.visibility === 'hidden' || element.closest('[inert], [aria-hidden="true"]') !== null;
      const disabled = (element as HTMLButtonElement).disabled === true;
      if (hidden || disabled || element.getAttribute('tabindex') === '-1') return;
      element.dataset.a11yControl = String(index);
      controls.push(`${element.tagName.toLowerCase()} "${(element.getAttribute('aria-label') ?? element.textContent ?? '').trim().slice(0, 40)}" #${index}`);
    });
    return controls;
  }, scope);
}

export interface Stop { control: string | null; label: string; ring: boolean }

/**
 * Where focus is, and whether it shows: an outline, or a box shadow with a
 * spread, in a colour that can be seen (a transparent outline, as a reset
 * leaves, shows nothing).
 */
export function focusStop(page: Page): Promise<Stop | null> {
  return page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (element === null || element === document.body) return null;
    const seen = (colour: string) => {
      const alpha = /rgba\([^)]*?,\s*([\d.]+)\)/.exec(colour);
      return colour !== 'transparent' && (alpha === null || parseFloat(alpha[1]!) > 0.1);
    };
    const ringed = (box: Element) => {
      const style = getComputedStyle(box);
      if (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 && seen(style.outlineColor)) return true;
      // Each shadow is "colour x y blur spread"; a ring is one with a spread.
      const shadows = style.boxShadow === 'none' ? [] : style.boxShadow.split(/,(?![^(]*\))/);
      return shadows.some((part) => {
        const colour = /rgba?\([^)]*\)/.exec(part)?.[0] ?? 'rgb(0, 0, 0)';
        const lengths = part.replace(/rgba?\([^)]*\)/, '').trim().split(/\s+/).map((length) => parseFloat(length));
        return seen(colour) && (lengths[3] ?? 0) > 0;
      });
    };
    // A field's ring may be drawn by the box around it (focus-within), a step or two up.
    const ring = ringed(element) || (element.parentElement !== null && (ringed(element.parentElement) || (element.parentElement.parentElement !== null && ringed(element.parentElement.parentElement))));
    const label = `${element.tagName.toLowerCase()} "${(element.getAttribute('aria-label') ?? element.textContent ?? '').trim().slice(0, 40)}" #${element.dataset.a11yControl ?? '?'}`;
    return { control: element.dataset.a11yControl ?? null, label, ring };
  });
}

/**
 * Tabs until focus comes round again: from the top of the page, or, inside
 * a popup that holds focus, from where focus is.
 */
export async function tabWalk(page: Page, { fromTop = true } = {}): Promise<Stop[]> {
  if (fromTop) {
    await page.evaluate(() => {
      (document.activeElement as HTMLElement | null)?.blur();
      window.getSelection()?.removeAllRanges();
    });
  }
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

/** The controls a Tab walk never reached, and the stops where focus did not show. */
export async function keyboardFaults(page: Page, { scope, fromTop = true }: { scope?: string; fromTop?: boolean } = {}): Promise<{ unreached: string[]; ringless: string[] }> {
  const controls = await markControls(page, scope);
  const stops = await tabWalk(page, { fromTop });
  const reached = new Set(stops.map((stop) => stop.control));
  return {
    unreached: controls.filter((control) => !reached.has(control.slice(control.lastIndexOf('#') + 1))),
    ringless: stops.filter((stop) => !stop.ring).map((stop) => stop.label),
  };
}

const POPUP = '[role="dialog"], [role="alertdialog"], [role="menu"]';
const OPEN_POPUP = '[data-a11y-popup]';

/** Waits for the popup an opener opened and marks it, for axe and the Tab walk to find. */
async function openedPopup(page: Page, role: 'dialog' | 'menu'): Promise<Locator | null> {
  const popup = page.locator(role === 'dialog' ? '[role="dialog"], [role="alertdialog"]' : '[role="menu"]').last();
  try {
    await popup.waitFor({ timeout: 10_000 });
  } catch {
    return null;
  }
  await popup.evaluate((element) => element.setAttribute('data-a11y-popup', ''));
  return popup;
}

async function closes(page: Page, popup: Locator): Promise<boolean> {
  await page.keyboard.press('Escape');
  try {
    await popup.waitFor({ state: 'detached', timeout: 3_000 });
    return true;
  } catch {
    return false;
  }
}

/** A control's text without the icon font's glyphs (drawn from the private use area). */
const withoutIcons = (text: string) => text.replace(/[\uE000-\uF8FF]/gu, '').trim();

/** Polls `check` until it answers true, failing with `what` after `limitMs`. */
async function until(check: () => Promise<boolean>, what: string, limitMs: number): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`waited ${limitMs} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

/** The focused control: its text without the icon font's glyphs, whether it opens a submenu, and whether it is a row of the newest menu. */
export const focusedMenuRow = (page: Page) =>
  page.evaluate(() => {
    const focused = document.activeElement;
    const newest = [...document.querySelectorAll('[role="menu"]')].at(-1);
    return {
      inNewestMenu: newest !== undefined && focused !== null && newest.contains(focused) && /^menuitem/.test(focused.getAttribute('role') ?? ''),
      text: (focused?.textContent ?? '').replace(/[\uE000-\uF8FF]/gu, '').trim(),
      submenu: focused?.getAttribute('aria-haspopup') === 'menu',
    };
  });

/**
 * Moves the focus down the newest menu to the row that `wanted` accepts. A
 * menu moves its focus a moment after it opens and after each key, so every
 * step waits until the focus has arrived or moved before it reads the row: a
 * press counted too early would step over the wanted row.
 */
export async function focusMenuRow(page: Page, wanted: (text: string) => boolean): Promise<{ text: string; submenu: boolean }> {
  await until(async () => (await focusedMenuRow(page)).inNewestMenu, 'the focus to reach the menu', 10_000);
  for (let presses = 0; presses < 20; presses++) {
    const row = await focusedMenuRow(page);
    if (wanted(row.text)) return row;
    await page.keyboard.press('ArrowDown');
    await until(async () => (await focusedMenuRow(page)).text !== row.text, `the focus to move down from "${row.text}"`, 5_000);
  }
  throw new Error('no wanted row within 20 presses');
}

/**
 * Waits for the menus to close and for where they put the focus: a closed
 * menu hands the focus back to its opener a task after it leaves the page,
 * which would take it from a control focused meanwhile.
 */
export async function menusClosed(page: Page): Promise<void> {
  await until(async () => (await page.locator('[role="menu"]').count()) === 0, 'the menus to close', 10_000);
  await page.evaluate(() => new Promise((resolve) => setTimeout(() => requestAnimationFrame(resolve))));
}

/**
 * Whether the control has the focus, or gets it within 2 s: a closed popup
 * hands the focus back a task or a frame after it leaves the page, later
 * still on a busy machine.
 */
async function hasFocus(locator: Locator): Promise<boolean> {
  try {
    await until(() => locator.evaluate((element) => element === document.activeElement), 'the focus', 2_000);
    return true;
  } catch {
    return false;
  }
}

/** An open dialog: passes axe, and the Tab walk within it reaches every control with a visible ring. */
async function dialogFaults(page: Page, name: string, screen: string): Promise<string[]> {
  const faults: string[] = [];
  for (const violation of await seriousViolations(page, `${screen} (${name})`, OPEN_POPUP)) {
    faults.push(`${name}: axe ${violation.id} (${violation.help}) at ${violation.targets.join('; ')}`);
  }
  const { unreached, ringless } = await keyboardFaults(page, { scope: OPEN_POPUP, fromTop: false });
  for (const control of unreached) faults.push(`${name}: Tab never reaches ${control}`);
  for (const stop of ringless) faults.push(`${name}: focus without a visible ring on ${stop}`);
  return faults;
}

/**
 * Each popup opener on the screen: opened from the keyboard, checked while
 * open, closed with Escape, focus back on the opener. A menu's rows that open
 * a dialog are each opened in turn the same way, focus going back to the
 * menu's opener.
 */
export async function popupFaults(page: Page, screen: string, checked: string[] = [], skip: ReadonlySet<string> = new Set()): Promise<string[]> {
  const faults: string[] = [];
  const openers = page.locator('[aria-haspopup="dialog"]:not([disabled]), [aria-haspopup="menu"]:not([disabled])');
  for (let index = 0; index < (await openers.count()); index++) {
    const opener = openers.nth(index);
    if (!(await opener.isVisible()) || (await opener.evaluate((element, popups) => element.closest(`[inert], [aria-hidden="true"], ${popups}`) !== null, POPUP))) continue;
    const name = withoutIcons((await opener.getAttribute('aria-label')) ?? (await opener.textContent()) ?? '');
    if (skip.has(name)) {
      checked.push(name, ...[...skip].filter((known) => known.startsWith(`${name} > `)));
      continue;
    }
    const role = (await opener.getAttribute('aria-haspopup')) === 'menu' ? 'menu' : 'dialog';
    await opener.focus();
    await page.keyboard.press('Enter');
    const popup = await openedPopup(page, role);
    if (popup === null) {
      faults.push(`${name}: Enter did not open it`);
      continue;
    }
    const outside = await popupOutsideWindow(popup);
    if (outside !== null) faults.push(`${name}: opens beyond the window, ${outside}`);
    if (role === 'dialog') faults.push(...(await dialogFaults(page, name, screen)));
    else {
      for (const violation of await seriousViolations(page, `${screen} (${name})`, OPEN_POPUP)) {
        faults.push(`${name}: axe ${violation.id} (${violation.help}) at ${violation.targets.join('; ')}`);
      }
    }
    const dialogRows = role === 'menu' ? await popup.locator('[role^="menuitem"][aria-haspopup="dialog"]:not([data-disabled])').allTextContents() : [];
    if (!(await closes(page, popup))) {
      faults.push(`${name}: Escape did not close it`);
      continue;
    }
    if (!(await hasFocus(opener))) faults.push(`${name}: focus did not return to it`);
    checked.push(name);
    for (const row of dialogRows) {
      const rowName = `${name} > ${withoutIcons(row)}`;
      await opener.focus();
      await page.keyboard.press('Enter');
      const menu = await openedPopup(page, 'menu');
      if (menu === null) break;
      try {
        await focusMenuRow(page, (text) => text === withoutIcons(row));
      } catch (error) {
        faults.push(`${rowName}: the keyboard did not reach it (${error instanceof Error ? error.message : String(error)})`);
        await page.keyboard.press('Escape');
        continue;
      }
      await page.keyboard.press('Enter');
      const dialog = await openedPopup(page, 'dialog');
      if (dialog === null) {
        faults.push(`${rowName}: Enter did not open its dialog`);
        await page.keyboard.press('Escape');
        continue;
      }
      const dialogOutside = await popupOutsideWindow(dialog);
      if (dialogOutside !== null) faults.push(`${rowName}: opens beyond the window, ${dialogOutside}`);
      faults.push(...(await dialogFaults(page, rowName, screen)));
      if (!(await closes(page, dialog))) {
        faults.push(`${rowName}: Escape did not close it`);
        continue;
      }
      if (!(await hasFocus(opener))) faults.push(`${rowName}: focus did not return to the menu's opener`);
      checked.push(rowName);
    }
  }
  return faults;
}

/**
 * Emoji in the product's texts, each drawn in its text's own font on a canvas
 * beside a character no font has: without an emoji font both come out as the
 * same empty box.
 */
export function boxedEmoji(page: Page): Promise<string[]> {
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

export interface ScreenCheckOptions {
  /** Check no popups here: another screen checks the same ones. */
  popups?: boolean;
  /**
   * Popups the screen must offer, by their opener's name ("Tile menu > Update
   * tile settings" for a menu's row): one whose opener does not say it opens
   * a popup would be missed by the checks, and is named as missing.
   */
  expectedPopups?: string[];
  /**
   * Popups already checked on this screen (at another window size, say):
   * their openers count as found, and are not opened again.
   */
  popupsChecked?: ReadonlySet<string>;
  /** Receives the popups checked here. */
  checked?: string[];
}

/** Every check above on the screen as it stands, each fault named; an empty list passes. */
export async function screenFaults(
  page: Page, screen: string, { popups: checkPopups = true, expectedPopups = [], popupsChecked, checked = [] }: ScreenCheckOptions = {},
): Promise<Record<string, string[]>> {
  const axe = (await seriousViolations(page, screen)).map((violation) => `${violation.id} (${violation.help}) at ${violation.targets.join('; ')}`);
  const emoji = await boxedEmoji(page);
  const { unreached, ringless } = await keyboardFaults(page);
  const popups = checkPopups ? await popupFaults(page, screen, checked, popupsChecked) : [];
  popups.push(...expectedPopups.filter((name) => !checked.includes(name)).map((name) => `${name}: not found as a popup's opener`));
  return Object.fromEntries(
    Object.entries({ axe, 'emoji drawn as empty boxes': emoji, 'controls Tab never reaches': unreached, 'focus without a visible ring': ringless, popups })
      .filter(([, faults]) => faults.length > 0),
  );
}
