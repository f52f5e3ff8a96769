import { renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionProvider, signedInAs } from '../auth/testing';
import { BiologicalAgeInferenceClientProvider, useBiologicalAgeInferenceClient } from './BiologicalAgeInferenceClientProvider';
import { DEFAULT_BIOLOGICAL_AGE_INFERENCE_SERVER_URL } from './inferenceServerUrl';

const scan = {
  matrix: [[[{ sample_value: 1, timestamp_ms: 1 }]]],
  measurement_settings: {
    commutation_delay_ms: 22,
    input_bus_voltage: 4.9875,
    inter_sample_delay_ms: 100,
    num_back_leads: 1,
    num_front_leads: 1,
    num_samples_per_pair: 1,
    shunt_resistor: 140,
    voltage_measurement_scale_factor: 0.001,
  },
};

beforeEach(() => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_SERVER_HOSTNAME', 'api.quorvane.test');
});

afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

function renderClient(session = signedInAs('auth0|clinician', [])) {
  const wrapper = ({ children }: { children?: ReactNode }) => (
    <SessionProvider session={session}>
      <BiologicalAgeInferenceClientProvider>{children}</BiologicalAgeInferenceClientProvider>
    </SessionProvider>
  );
  return { session, ...renderHook(() => useBiologicalAgeInferenceClient(), { wrapper }) };
}

describe('BiologicalAgeInferenceClientProvider', () => {
  it('asks silently for an API-audience token with exactly one scope per endpoint and never pops up', async () => {
    const fetchMock = vi.fn(async (url: string) =>
      Response.json(url.endsWith('/api/models') ? [] : { biological_age: 40 }),
    );
    vi.stubGlobal('fetch', fetchMock);
    const { result, session } = renderClient();
    const client = result.current!;

    await client.listInferenceModels();
    await client.inferBiologicalAge({ model_name: 'm', model_version: '1', scan });

    expect(session.getAccessTokenSilently).toHaveBeenNthCalledWith(1, {
      authorizationParams: { audience: 'https://api.quorvane.test', scope: 'list:inference_models' },
    });
    expect(session.getAccessTokenSilently).toHaveBeenNthCalledWith(2, {
      authorizationParams: { audience: 'https://api.quorvane.test', scope: 'inference:inference_models' },
    });
    expect(session.getAccessTokenWithPopup).not.toHaveBeenCalled();
    expect(fetchMock.mock.calls[0][0]).toBe(`${DEFAULT_BIOLOGICAL_AGE_INFERENCE_SERVER_URL}/api/models`);
  });

  it('uses the configured service address and keeps one client across renders', async () => {
    vi.stubEnv('NEXT_PUBLIC_BIOLOGICAL_AGE_INFERENCE_SERVER_URL', 'http://localhost:4300');
    const fetchMock = vi.fn(async () => Response.json([]));
    vi.stubGlobal('fetch', fetchMock);
    const { result, rerender } = renderClient();
    const first = result.current;
    rerender();
    expect(result.current).toBe(first);
    await first!.listInferenceModels();
    expect(fetchMock.mock.calls[0]).toEqual(['http://localhost:4300/api/models', expect.anything()]);
  });

  it('fails the call with the session\'s own message when the silent request fails', async () => {
    const session = signedInAs('auth0|clinician', [], {
      getAccessTokenSilently: vi.fn(async () => Promise.reject(new Error('Login required'))),
    } as never);
    const { result } = renderClient(session);
    await expect(result.current!.listInferenceModels()).rejects.toThrow('Login required');
    expect(session.getAccessTokenWithPopup).not.toHaveBeenCalled();
  });

  it('holds nothing outside the provider', () => {
    expect(renderHook(() => useBiologicalAgeInferenceClient()).result.current).toBeNull();
  });
});
