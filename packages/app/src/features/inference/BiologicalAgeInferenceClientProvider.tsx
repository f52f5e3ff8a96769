import { getQuorvaneApiAudience } from '@quorvane/trpc-client';
import { createContext, useContext, useRef, type MutableRefObject, type ReactNode } from 'react';
import { useAuth, type QuorvaneAuth } from '../auth/useAuth';
import { BiologicalAgeInferenceClient } from './BiologicalAgeInferenceClient';
import { getInferenceServerUrl } from './inferenceServerUrl';

export type BiologicalAgeInferenceClientHolder = MutableRefObject<BiologicalAgeInferenceClient | null>;

/** Holds the page's one inference client; nothing outside the provider. */
export const BiologicalAgeInferenceClientContext = createContext<BiologicalAgeInferenceClientHolder | null>(null);

type TokenSession = Pick<QuorvaneAuth, 'getAccessTokenSilently'>;

/**
 * A silent token for the API audience and exactly one scope: the inference
 * service needs neither the sign-in scopes nor a pop-up.
 */
export function inferenceTokenGetter(auth: { current: TokenSession }, scope: string): () => Promise<string> {
  return async () => {
    const token = await auth.current.getAccessTokenSilently({
      authorizationParams: { audience: getQuorvaneApiAudience(), scope },
    });
    if (!token) throw new Error('Failed to acquire access token');
    return token;
  };
}

export function createBiologicalAgeInferenceClient(auth: { current: TokenSession }): BiologicalAgeInferenceClient {
  return new BiologicalAgeInferenceClient({
    inference_server_url: getInferenceServerUrl(),
    getListModelsAuthToken: inferenceTokenGetter(auth, 'list:inference_models'),
    getUseModelInferenceAuthToken: inferenceTokenGetter(auth, 'inference:inference_models'),
  });
}

export function BiologicalAgeInferenceClientProvider({ children }: { children?: ReactNode }) {
  const auth = useAuth();
  // The client outlives renders; its token requests always use the current session.
  const session = useRef<TokenSession>(auth);
  session.current = auth;
  const holder = useRef<BiologicalAgeInferenceClient | null>(null);
  if (holder.current === null) holder.current = createBiologicalAgeInferenceClient(session);
  return (
    <BiologicalAgeInferenceClientContext.Provider value={holder}>{children}</BiologicalAgeInferenceClientContext.Provider>
  );
}

/** The inference client of the enclosing provider, or null outside it. */
export function useBiologicalAgeInferenceClient(): BiologicalAgeInferenceClient | null {
  return useContext(BiologicalAgeInferenceClientContext)?.current ?? null;
}
