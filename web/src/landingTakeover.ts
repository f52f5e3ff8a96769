/**
 * The root element React draws into. Where the export's "index.html" arrived
 * with the landing page already drawn, React draws into a twin of the root
 * that is not in the document yet, and `takeOverLanding` puts it in place once
 * it holds the page itself: the window goes from the page to the same page,
 * never through the loading page or an empty one.
 */
export function reactRootElement(shown: HTMLElement): HTMLElement {
  if (shown.firstElementChild === null) return shown;
  const twin = document.createElement(shown.tagName);
  twin.id = shown.id;
  return twin;
}

function buttonNamed(container: HTMLElement, text: string): HTMLButtonElement | undefined {
  return [...container.querySelectorAll('button')].find((button) => button.textContent === text && !button.disabled);
}

/**
 * Puts React's drawing in place of the markup the page arrived with. The
 * focus moves to the button of the same name; a press made before (which
 * only the page's own script noted) is passed to that button, which runs it as
 * its own: a signed-in user, whose page offers no sign-in, is not signed in again.
 */
export function takeOverLanding(shown: HTMLElement, drawn: HTMLElement): void {
  if (shown === drawn || !shown.isConnected) return;
  const pressed = shown.dataset.pressedBeforeStart;
  const active = document.activeElement;
  const focused = active instanceof HTMLButtonElement && shown.contains(active) ? active.textContent : undefined;
  shown.replaceWith(drawn);
  if (focused !== undefined) buttonNamed(drawn, focused)?.focus();
  if (pressed !== undefined) buttonNamed(drawn, pressed)?.click();
}
