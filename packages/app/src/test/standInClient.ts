import { Quorvane_tRPC_Client, type TRPCAuthSession } from '@quorvane/trpc-client';

/**
 * The API client the session's loops take, pointed at an API stand-in and
 * signed in with one token: the client itself, its sign-in session, and the
 * context the loops call it through.
 */
export function standInClient(trpcUrl: string, token: string) {
  const url = new URL(trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  const session: TRPCAuthSession = {
    isAuthenticated: true,
    getAccessTokenSilently: async () => token,
    getAccessTokenWithPopup: async () => token,
  };
  const trpc = {
    initialized: true as const,
    getClient: () => client.client,
    setAuth: (auth: TRPCAuthSession) => {
      client.auth = auth;
    },
  };
  return { client, session, trpc };
}
