// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { LANDING_PAGE_SCRIPT } from '../landingPage';
import { reactRootElement, takeOverLanding } from './landingTakeover';

// The export's landing markup, cut down to what start-up looks at.
const LANDING = '<main><p>Quorvane measures</p><div><button type="button">\uE001Log in</button><button type="button">\uE002Sign up</button></div></main>';

/** The page as parsed from "index.html" at `path`, with its own script run. */
function arrive(path: string): HTMLElement {
  window.history.replaceState(null, '', path);
  document.body.innerHTML = `<div id="root">${LANDING}</div>`;
  new Function(LANDING_PAGE_SCRIPT)();
  return document.getElementById('root')!;
}

/** What React draws for the landing page, with a log of the presses each button gets. */
function drawnByReact(buttons: string[], presses: string[]): HTMLElement {
  const shown = document.getElementById('root')!;
  const drawn = reactRootElement(shown);
  drawn.innerHTML = `<main><p>Quorvane measures</p><div>${buttons.map((text) => `<button type="button">${text}</button>`).join('')}</div></main>`;
  for (const button of drawn.querySelectorAll('button')) button.addEventListener('click', () => presses.push(button.textContent));
  return drawn;
}

afterEach(() => {
  document.body.innerHTML = '';
  window.history.replaceState(null, '', '/');
});

describe("the landing page's markup", () => {
  it.each(['/', '/index.html', '/index'])('stays on screen at %s', (path) => {
    expect(arrive(path).querySelectorAll('button')).toHaveLength(2);
  });

  // "index.html" also answers addresses no page serves: there the page is React's not-found page.
  it.each(['/patients', '/404', '/no/such/page', '/auth/index.html'])('goes at once at %s, so React draws into an empty root', (path) => {
    const root = arrive(path);
    expect(root.childNodes).toHaveLength(0);
    expect(reactRootElement(root)).toBe(root);
  });
});

describe("React's drawing taking the markup's place", () => {
  it('draws into a root outside the document until the page is drawn, then puts it in place under the same id', () => {
    const shown = arrive('/');
    const drawn = drawnByReact(['\uE001Log in', '\uE002Sign up'], []);
    expect(drawn).not.toBe(shown);
    expect(drawn.isConnected).toBe(false);
    takeOverLanding(shown, drawn);
    expect(document.getElementById('root')).toBe(drawn);
    expect(shown.isConnected).toBe(false);
    expect(document.querySelectorAll('button')).toHaveLength(2);
  });

  it('hands a press made before start-up to the button of the same name, once, and moves the focus with it', () => {
    const shown = arrive('/');
    const [logIn, signUp] = [...shown.querySelectorAll('button')];
    logIn!.click();
    signUp!.focus();
    signUp!.click();
    const presses: string[] = [];
    const drawn = drawnByReact(['\uE001Log in', '\uE002Sign up'], presses);
    takeOverLanding(shown, drawn);
    expect(presses).toEqual(['\uE002Sign up']);
    expect(document.activeElement).toBe(drawn.querySelectorAll('button')[1]);
    takeOverLanding(shown, drawn);
    expect(presses).toEqual(['\uE002Sign up']);
  });

  it('presses nothing when nobody pressed, or when the drawn page no longer offers the button (a signed-in user)', () => {
    let presses: string[] = [];
    takeOverLanding(arrive('/'), drawnByReact(['\uE001Log in', '\uE002Sign up'], presses));
    expect(presses).toEqual([]);

    const shown = arrive('/');
    shown.querySelector('button')!.click();
    presses = [];
    takeOverLanding(shown, drawnByReact(['\uE003Go to your account'], presses));
    expect(presses).toEqual([]);
    expect(document.body.textContent).toContain('Go to your account');
  });
});
