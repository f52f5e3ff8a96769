import { startErrorReportingIngest, type ErrorReportingOptions, type RunningErrorReportingIngest } from './server.ts';

export * from './envelope.ts';
export * from './server.ts';

/** Entry used by `npm run services`. */
export function start(options?: ErrorReportingOptions): Promise<RunningErrorReportingIngest> {
  return startErrorReportingIngest(options);
}
