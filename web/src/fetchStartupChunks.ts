/**
 * Imports at once every chunk the page names as a module preload.
 *
 * The desktop shell's web view keeps no cache of finished loads, so a module
 * preload there is fetched once for nothing and again when start-up imports
 * the chunk; each chunk's own imports were found only once it had arrived, and
 * start-up waited for one wave of requests after another. An import puts the
 * chunk in the page's module map, where start-up's own imports find it. Each
 * chunk is evaluated once it has arrived, in a task of its own; start-up still
 * awaits its steps in their order.
 */
export function fetchStartupChunks(
  document: Document,
  load: (href: string) => Promise<unknown> = (href) => import(/* @vite-ignore */ href),
): void {
  for (const link of document.querySelectorAll<HTMLLinkElement>('link[rel="modulepreload"]')) {
    // A chunk that fails to load fails again where start-up imports it, and shows there.
    load(link.href).catch(() => undefined);
  }
}
