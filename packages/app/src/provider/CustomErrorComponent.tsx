import * as Sentry from '@sentry/react';
import { useEffect, useState } from 'react';
import { isRouteErrorResponse, useRouteError } from 'react-router';
import { ErrorDisplay } from './ErrorDisplay';

/** How long the error page waits for its report to be handed over before it shows. */
export const ERROR_REPORT_FLUSH_MS = 2000;

export function errorStatusCode(error: unknown): number {
  return isRouteErrorResponse(error) ? error.status : 500;
}

/** A page that failed: the failure is reported first, then the standard display with its status code. */
export function CustomErrorComponent() {
  const error = useRouteError();
  const [reported, setReported] = useState(false);
  useEffect(() => {
    let current = true;
    console.error('A page failed to render:', error);
    Sentry.captureException(error);
    void Sentry.flush(ERROR_REPORT_FLUSH_MS)
      .catch(() => false)
      .finally(() => {
        if (current) setReported(true);
      });
    return () => {
      current = false;
    };
  }, [error]);
  if (!reported) return null;
  const status = errorStatusCode(error);
  return <ErrorDisplay statusCode={status} text={status === 404 ? 'This page could not be found.' : 'Internal Server Error.'} />;
}
