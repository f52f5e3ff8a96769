import { startIdentityServer } from './server';

try {
  const running = await startIdentityServer();
  console.log(
    `[identity] issuer ${running.issuer} (listening on 127.0.0.1:${running.port}), ` +
      `client ${running.settings.clientId}, audience ${running.settings.audience}`,
  );
  const stop = () => {
    running.close().finally(() => process.exit(0));
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
} catch (error) {
  console.error('[identity] failed to start:', error instanceof Error ? error.message : error);
  process.exit(1);
}
