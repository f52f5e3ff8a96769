import * as Sentry from '@sentry/react';
import { getDesktopAppEnvironmentType, getFrontendEnvironmentType } from './appEnv';
import { getBuildSetting } from './buildSettings';
import { scrubDeep, scrubEnvelope } from './errorScrubbing';

const NODE_ENVIRONMENTS = ['development', 'production', 'test'];

/** "production-web", or for the desktop build "production-native-linux" and the like. */
export function getSentryEnvironment(): string {
  const nodeEnv = getBuildSetting('NODE_ENV');
  if (nodeEnv === undefined || !NODE_ENVIRONMENTS.includes(nodeEnv)) {
    throw new Error('Unsupported environment to initialize Sentry.js in');
  }
  const frontend = getFrontendEnvironmentType();
  if (frontend === 'web') return `${nodeEnv}-web`;
  if (frontend === 'native') return `${nodeEnv}-native-${getDesktopAppEnvironmentType()}`;
  throw new Error('Currently only web & native environments support Sentry.js');
}

function scrubEvent<T>(event: T): T {
  return scrubDeep(event);
}

/** The SDK's own transport, with every envelope scrubbed on its way out. */
function scrubbingTransport(options: Parameters<typeof Sentry.makeFetchTransport>[0]) {
  const transport = Sentry.makeFetchTransport(options);
  return { ...transport, send: (envelope: Parameters<typeof transport.send>[0]) => transport.send(scrubEnvelope(envelope)) };
}

/** The SDK's settings, or undefined when the build has no DSN (reporting off). */
export function getErrorReportingOptions(): Sentry.BrowserOptions | undefined {
  const dsn = getBuildSetting('NEXT_PUBLIC_SENTRY_DSN');
  if (dsn === undefined || dsn === '') return undefined;
  // Replays are off in development builds only; test builds sample as released ones do.
  const development = getBuildSetting('NODE_ENV') === 'development';
  return {
    dsn,
    environment: getSentryEnvironment(),
    release: getBuildSetting('QUORVANE_WEB_BUILD_ID'),
    tracesSampleRate: 1,
    debug: false,
    replaysOnErrorSampleRate: development ? 0.0 : 1.0,
    replaysSessionSampleRate: development ? 0.0 : 0.1,
    // No user, cookie, header or body capture: reports carry no patient data or secrets.
    dataCollection: { userInfo: false, cookies: false, httpHeaders: false, httpBodies: [] },
    // Requests to the release server, API server and identity provider go out
    // exactly as written: no tracing headers of the client's own.
    tracePropagationTargets: [],
    transport: scrubbingTransport,
    beforeSend: scrubEvent,
    beforeSendSpan: scrubEvent,
    beforeBreadcrumb: scrubEvent,
  };
}

/**
 * Starts error reporting once, when the client loads. Returns whether it is on.
 * Every event kind (errors, transactions, replays) is scrubbed before sending.
 */
export function initErrorReporting(): boolean {
  const options = getErrorReportingOptions();
  if (!options) return false;
  if (Sentry.isInitialized()) return true;
  Sentry.init(options);
  // Replay events and anything added later pass through here too.
  Sentry.getGlobalScope().addEventProcessor((event) => scrubDeep(event));
  void import('./errorReportingIntegrations')
    .then(async ({ deferredIntegrations }) => {
      // Each one starts in a task of its own: the replay's first snapshot of
      // the page and the page-load tracing are each a sizeable piece of work.
      for (const integration of deferredIntegrations()) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        Sentry.addIntegration(integration);
      }
    })
    .catch((error: unknown) => console.error('Error reporting: tracing and replay could not be loaded:', error));
  return true;
}
