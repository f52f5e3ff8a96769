import * as Sentry from '@sentry/react';
import { StrictMode, startTransition } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { loadProviderStack } from '@quorvane/app/provider/QuorvaneNextApp.tsx';
import { createQuorvaneRouter } from './router';

export { createQuorvaneRouter, loadProviderStack };

/** Resolves once the router has the first page's code (and the provider stack) and can draw it. */
export function firstPageLoaded(router: ReturnType<typeof createQuorvaneRouter>): Promise<void> {
  return new Promise((resolve) => {
    if (router.state.initialized) {
      resolve();
      return;
    }
    const unsubscribe = router.subscribe((state) => {
      if (!state.initialized) return;
      unsubscribe();
      resolve();
    });
  });
}

/** Draws the application into the page's root element. */
export function renderApp(router: ReturnType<typeof createQuorvaneRouter>): void {
  const root = createRoot(document.getElementById('root')!, {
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
