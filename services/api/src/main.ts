import { apiSettingsFromEnv } from './config';
import { startApiServer } from './http_server';

try {
  const settings = apiSettingsFromEnv();
  const server = await startApiServer(settings);
  console.log(
    `[api] listening on ${server.url}/trpc (database ${settings.databasePath}` +
      `${settings.testMode ? ', test controls on' : ''})`,
  );
  const stop = () => {
    void server.close().finally(() => process.exit(0));
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
} catch (error) {
  console.error('[api] cannot start:', error);
  process.exit(1);
}
