import * as Sentry from '@sentry/react';
import { getDesktopAppEnvironmentType, getFrontendEnvironmentType } from './appEnv';
import { getBuildSetting } from './buildSettings';
import { scrubDeep, scrubEnvelope } from './errorScrubbing';
import { nextTask } from './nextTask';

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

/**
 * The SDK's own transport, with every envelope scrubbed on its way out.
 * Scrubbing and writing out an envelope (a page-load trace, a replay's
 * recording) is sizeable work, so it runs in a task of its own rather than in
 * the one that ended the trace or caught the error; a flush still waits for it.
 */
function scrubbingTransport(options: Parameters<typeof Sentry.makeFetchTransport>[0]) {
  const transport = Sentry.makeFetchTransport(options);
  return {
    ...transport,
    send: async (envelope: Parameters<typeof transport.send>[0]) => {
      await nextTask();
      return transport.send(scrubEnvelope(envelope));
    },
  };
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
 * Page-load tracing and session replay follow with `startTracingAndReplay`.
 */
export function initErrorReporting(): boolean {
  const options = getErrorReportingOptions();
  if (!options) return false;
  if (Sentry.isInitialized()) return true;
  const defaults = Sentry.getDefaultIntegrations(options);
  Sentry.init({ ...options, defaultIntegrations: defaults.filter(({ name }) => !STARTED_AFTERWARDS.has(name)) });
  // Replay events and anything added later pass through here too.
  Sentry.getGlobalScope().addEventProcessor((event) => scrubDeep(event));
  void (async () => {
    // Every event names the user's locale and time zone; the browser reads its
    // locale data the first time it is asked, a long piece of work that would
    // otherwise land in the task of the page's first report.
    await nextTask();
    Intl.DateTimeFormat().resolvedOptions();
    for (const integration of defaults.filter(({ name }) => STARTED_AFTERWARDS.has(name))) {
      await nextTask();
      Sentry.addIntegration(integration);
    }
  })();
  return true;
}

/**
 * The SDK's default parts that wrap the browser's own functions (event
 * listeners and timers, console, history, fetch) or start the session: set up
 * together with the rest they kept start-up busy for one long task, so each
 * follows in a task of its own, a moment later. What catches uncaught errors
 * and rejections, and what describes an event, is there from the start.
 */
const STARTED_AFTERWARDS = new Set(['BrowserApiErrors', 'Breadcrumbs', 'Console', 'BrowserSession']);

/** How long a page that is never idle waits for its turn. */
const IDLE_TIMEOUT_MS = 2000;

/**
 * Resolves in an idle period of the main thread (or after a while on a page
 * that never has one). WebKit has no idle callbacks: there a short timer
 * stands in, so the work at least lands in a task of its own.
 */
export function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(() => resolve(), { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(resolve, 50);
  });
}

/** A mark in the page's timeline where tracing and replay begin to load; what the first page needs comes before it. */
export const TRACING_AND_REPLAY_MARK = 'quorvane:tracing-and-replay';

let tracingAndReplay: Promise<void> | undefined;

/**
 * Page-load tracing and session replay, most of the SDK's weight, once the
 * first page is on screen: their code is fetched when the browser is idle,
 * and each starts in an idle period of its own, since the replay's first
 * snapshot of the page and the page-load trace are each sizeable work. The
 * page-load trace still starts at the page's time origin, and errors are
 * reported from the start either way.
 */
export function startTracingAndReplay(): Promise<void> {
  if (!Sentry.isInitialized()) return Promise.resolve();
  tracingAndReplay ??= (async () => {
    await whenIdle();
    performance.mark(TRACING_AND_REPLAY_MARK);
    const { deferredIntegrations } = await import('./errorReportingIntegrations');
    for (const integration of deferredIntegrations()) {
      await whenIdle();
      Sentry.addIntegration(integration);
    }
  })().catch((error: unknown) => console.error('Error reporting: tracing and replay could not be loaded:', error));
  return tracingAndReplay;
}
