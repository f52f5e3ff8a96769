import { startInferenceServer } from './server';

try {
  const running = await startInferenceServer();
  console.log(`[inference] listening on ${running.url}`);
  const stop = () => {
    running.close().finally(() => process.exit(0));
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
} catch (error) {
  console.error('[inference] failed to start:', error instanceof Error ? error.message : error);
  process.exit(1);
}
