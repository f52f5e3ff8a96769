export * from './config';
export * from './models';
export * from './server';
export * from './tokens';
import { startInferenceServer, type InferenceServerOptions, type RunningInferenceServer } from './server';

/** Entry used by the stand-ins' start command. */
export function start(options?: InferenceServerOptions): Promise<RunningInferenceServer> {
  return startInferenceServer(options);
}
export * from './testTokens';
