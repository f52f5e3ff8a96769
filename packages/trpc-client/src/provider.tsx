import { createContext, useContext, useRef, type ReactNode } from 'react';
import type { TRPCAuthSession } from './access_token';
import { isDevelopmentBuild, readServerHostname, readServerPort } from './build_settings';
import { Quorvane_tRPC_Client } from './client';
import type { QuorvaneProcedureProxy } from './procedure_proxy';
import type { AuthScope } from './scopes';

export type Quorvane_tRPC_Context =
  | { initialized: false }
  | {
      initialized: true;
      getClient: () => QuorvaneProcedureProxy;
      acquireAccessToken: (required_scopes?: readonly AuthScope[]) => Promise<string>;
      setAuth: (auth: TRPCAuthSession) => void;
    };

export const TRPC_Context = createContext<Quorvane_tRPC_Context>({ initialized: false });

function createClientFromBuildSettings(): Quorvane_tRPC_Client {
  const hostname = readServerHostname();
  if (!hostname) throw new Error('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME is not set');
  const portSetting = readServerPort();
  if (!portSetting) throw new Error('NEXT_PUBLIC_QUORVANE_SERVER_PORT is not set');
  const port = Number.parseInt(portSetting, 10);
  if (Number.isNaN(port)) throw new Error('NEXT_PUBLIC_QUORVANE_SERVER_PORT is not a valid integer');
  return new Quorvane_tRPC_Client({
    server_hostname: hostname,
    server_port: port,
    development: isDevelopmentBuild(),
  });
}

export interface TRPC_ProviderProps {
  children?: ReactNode;
  /** The identity session of the enclosing identity provider (`useAuth()`). */
  auth?: TRPCAuthSession;
}

/** Creates the page's one API client on first render and keeps it for the page's lifetime. */
export function TRPC_Provider({ children, auth }: TRPC_ProviderProps) {
  const clientRef = useRef<Quorvane_tRPC_Client | null>(null);
  if (clientRef.current === null) clientRef.current = createClientFromBuildSettings();
  const client = clientRef.current;

  const value: Quorvane_tRPC_Context = {
    initialized: true,
    getClient: () => client.client,
    acquireAccessToken: async (required_scopes = []) => {
      if (!auth?.isAuthenticated) throw new Error('User is not authenticated');
      return client.acquireAccessToken(required_scopes);
    },
    setAuth: (session) => {
      client.auth = session;
    },
  };
  return <TRPC_Context.Provider value={value}>{children}</TRPC_Context.Provider>;
}

export function useTRPC(): Quorvane_tRPC_Context {
  return useContext(TRPC_Context);
}
