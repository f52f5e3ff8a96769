/** The element of each page's HTML that lists, as JSON, the chunks start-up imports. */
export const STARTUP_CHUNKS_ID = 'startup-chunks';

/**
 * Imports at once every chunk the page lists for start-up.
 *
 * Each chunk's own imports were found only once it had arrived, and start-up
 * waited for one wave of requests after another. An import puts the chunk in
 * the page's module map, where start-up's own imports find it. Each chunk is
 * evaluated once it has arrived, in a task of its own; start-up still awaits
 * its steps in their order.
 */
export function fetchStartupChunks(
  document: Document,
  load: (href: string) => Promise<unknown> = (href) => import(/* @vite-ignore */ href),
): void {
  const list = document.getElementById(STARTUP_CHUNKS_ID)?.textContent;
  if (!list) return;
  for (const path of JSON.parse(list) as string[]) {
    // A chunk that fails to load fails again where start-up imports it, and shows there.
    load(new URL(path, document.baseURI).href).catch(() => undefined);
  }
}
