import { browserTracingIntegration, replayIntegration } from '@sentry/react';
import { scrubDeep } from './errorScrubbing';

/**
 * Page-load tracing and session replay: most of the SDK's weight. They are
 * fetched after the page has started, so the first page a user opens does
 * not wait for them; errors are reported from the start either way.
 */
export function deferredIntegrations() {
  return [
    // No span per script, stylesheet or font: the export's files come from the
    // program's own asset table, and ending the page-load trace with a span
    // for each of its many chunks kept the page busy for a long task.
    browserTracingIntegration({ ignoreResourceSpans: ['resource.script', 'resource.css', 'resource.link', 'resource.other'] }),
    replayIntegration({
      maskAllText: true,
      blockAllMedia: true,
      maskAllInputs: true,
      // Recordings stay readable text so the transport can scrub the page
      // addresses they carry before sending.
      useCompression: false,
      beforeAddRecordingEvent: (event) => scrubDeep(event),
    }),
  ];
}
