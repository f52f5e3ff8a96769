import { initErrorReporting, startTracingAndReplay } from '@quorvane/app/utils/errorReporting.ts';
import { nextTask } from '@quorvane/app/utils/nextTask.ts';
import { fetchStartupChunks } from './fetchStartupChunks';
import { showStartFailure } from './startFailure';
import './styles/globals.css';

// The landing page arrives drawn (see landingTakeover): the window shows it
// before start-up's scripts keep the page busy.
if (document.getElementById('root')?.firstElementChild) {
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
// Every chunk start-up needs, asked for at once (see fetchStartupChunks).
fetchStartupChunks(document);

try {
  initErrorReporting();
} catch (error) {
  // A build whose settings cannot name its reporting environment still runs; it only reports nothing.
  console.error('Error reporting is off:', error);
}

// Start-up in steps, each a task of its own, so none keeps the page busy for
// long: error reporting, then the application's code (React and the router)
// as a chunk of its own, the provider stack's chunks on their way, the router
// (which starts loading the page's code), and the first drawing, which itself
// yields every few milliseconds. Error reporting's tracing and replay come
// last, once the first page is drawn, so they hold up neither its loading nor
// its drawing.
let started = false;
try {
  const { createQuorvaneRouter, renderApp, firstPageDrawn, loadProviderStack } = await import('./app');
  await nextTask();
  // Asked for here, in a task of its own, rather than inside the router's start;
  // a failure shows as the first page's error, where the router awaits the same load.
  loadProviderStack().catch(() => undefined);
  await nextTask();
  const router = createQuorvaneRouter();
  await nextTask();
  renderApp(router);
  started = true;
  await firstPageDrawn();
} catch (failure) {
  // Once React has the page, its own error pages show what fails there.
  if (started) throw failure;
  console.error('The application could not start', failure);
  const root = document.getElementById('root');
  if (root) showStartFailure(root, failure instanceof Error ? `${failure.name}: ${failure.message}` : String(failure));
  throw failure;
}
void startTracingAndReplay();
