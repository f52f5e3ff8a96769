import * as Sentry from '@sentry/react';
import { StrictMode, startTransition } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { loadProviderStack } from '@quorvane/app/provider/QuorvaneNextApp.tsx';
import { reactRootElement, takeOverLanding } from './landingTakeover';
import { createQuorvaneRouter, pageDrawn } from './router';

export { createQuorvaneRouter, loadProviderStack };

/**
 * Resolves once the router has the first page's code (and the provider stack)
 * and can draw it.
 *
 * It looks at the router's state now and then instead of subscribing to it.
 * The router hands the state it settled on while nobody was listening to the
 * first listener that comes later, and RouterProvider only starts listening
 * once it has committed; while another listener is attached, a first page whose
 * code arrived between RouterProvider's render and its commit was never drawn,
 * and the window showed the loading page for good.
 */
export async function firstPageLoaded(router: ReturnType<typeof createQuorvaneRouter>): Promise<void> {
  while (!router.state.initialized) await new Promise((resolve) => setTimeout(resolve, 50));
}

/**
 * Resolves once React has committed the first page (or the not-found or
 * error page), not the loading page before it. Work that can wait (error reporting's tracing and
 * replay) starts after this rather than after `firstPageLoaded`, since the
 * page's drawing yields to other tasks and would otherwise share the main
 * thread with it before its first control is on screen.
 */
export function firstPageDrawn(): Promise<void> {
  return pageDrawn;
}

/** Draws the application into the page's root element. */
export function renderApp(router: ReturnType<typeof createQuorvaneRouter>): void {
  const shown = document.getElementById('root')!;
  const container = reactRootElement(shown);
  // The committed page, not the loading page, replaces the landing markup.
  if (container !== shown) void pageDrawn.then(() => takeOverLanding(shown, container));
  const root = createRoot(container, {
    onUncaughtError: Sentry.reactErrorHandler(),
    onCaughtError: Sentry.reactErrorHandler(),
    onRecoverableError: Sentry.reactErrorHandler(),
  });
  // As a transition the first render yields to the browser every few
  // milliseconds instead of drawing the whole tree in one task.
  startTransition(() => {
    root.render(
      <StrictMode>
        <RouterProvider router={router} />
      </StrictMode>,
    );
  });
}
