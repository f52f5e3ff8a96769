export { startApiServer, type ApiServerOptions, type RunningApiServer } from './http_server';
export { apiSettingsFromEnv, DEFAULT_API_PORT, type ApiSettings } from './config';
export { seedStore, type SeedFixtures } from './control_surface';
export type { RequestLogEntry, ProcedureFault } from './test_controls';
export { GLOBAL_ROLES_CLAIM, ADMIN_ROLE } from './auth/token_verifier';
export { startTestApi, type TestApi, type TestApiOptions } from './testing/test_api';
export { startTestTokenIssuer, TEST_AUDIENCE, type MintOptions, type TestTokenIssuer } from './testing/token_issuer';
export { WORLD, IDS, SUBJECTS, dataMatrix, zonesGroup, profileTabs, MEASUREMENT_SETTINGS } from './testing/fixtures';

import { apiSettingsFromEnv } from './config';
import { startApiServer as startServer } from './http_server';

/** Entry of the one command that starts every stand-in (services/start.ts). */
export async function start(): Promise<{ url: string; close(): Promise<void> }> {
  const server = await startServer(apiSettingsFromEnv());
  return { url: `${server.url}/trpc`, close: () => server.close() };
}
