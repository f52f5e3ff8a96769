import * as Sentry from '@sentry/react';
import { useEffect } from 'react';
import { ErrorDisplay } from './ErrorDisplay';

export const NOT_FOUND_TITLE = '404: This page could not be found';

/** An address no page serves. Each drawing is reported, so dead links show up in error reporting. */
export function Custom404ErrorComponent() {
  useEffect(() => {
    document.title = NOT_FOUND_TITLE;
    Sentry.captureMessage(`404 error: ${JSON.stringify(window.location.href)}`);
  });
  return <ErrorDisplay statusCode={404} text="This page could not be found." />;
}
