import { initErrorReporting } from '@quorvane/app/utils/errorReporting.ts';
import * as Sentry from '@sentry/react';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { createQuorvaneRouter } from './router';
import './styles/globals.css';

try {
  initErrorReporting();
} catch (error) {
  // A build whose settings cannot name its reporting environment still runs; it only reports nothing.
  console.error('Error reporting is off:', error);
}

const router = createQuorvaneRouter();

createRoot(document.getElementById('root')!, {
  onUncaughtError: Sentry.reactErrorHandler(),
  onCaughtError: Sentry.reactErrorHandler(),
  onRecoverableError: Sentry.reactErrorHandler(),
}).render(
  <StrictMode>
    <RouterProvider router={router} />
  </StrictMode>,
);
