import { IDS, startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { Quorvane_tRPC_Client, TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { SWRConfig } from 'swr';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fakeSession, SessionProvider, signedInAs } from '../features/auth/testing';
import type { QuorvaneAuth } from '../features/auth';
import { getMyClinics } from './myClinics';
import { useAvailableAssessments } from './useAvailableAssessments';
import { useClinicDetails } from './useClinicDetails';
import { useClinicZones } from './useClinicZones';

let api: TestApi;

beforeAll(async () => {
  api = await startTestApi();
  await api.seed(WORLD);
});
afterAll(async () => {
  await api?.close();
});

/** A fresh page: a new API client that no reader has handed a session to yet. */
function freshPage(sub: string) {
  const port = Number(new URL(api.server.url).port);
  const client = new Quorvane_tRPC_Client({ server_hostname: '127.0.0.1', server_port: port, development: true });
  const mint = ({ authorizationParams }: { authorizationParams: { scope: string } }) =>
    api.mint({ sub, scope: authorizationParams.scope });
  const auth = signedInAs(sub, [], { getAccessTokenSilently: vi.fn(mint) as never });
  const trpc: Quorvane_tRPC_Context = {
    initialized: true,
    getClient: () => client.client,
    acquireAccessToken: (scopes = []) => client.acquireAccessToken(scopes),
    setAuth: (session) => {
      client.auth = session;
    },
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <SWRConfig value={{ provider: () => new Map(), dedupingInterval: 0 }}>
      <SessionProvider session={auth}>
        <TRPC_Context.Provider value={trpc}>{children}</TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>
  );
  return { auth, trpc, wrapper };
}

describe("the user's clinics", () => {
  it('lists the clinics the user belongs to', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { auth, trpc } = freshPage(SUBJECTS.clinician);
    const clinics = await getMyClinics(trpc, auth);
    expect(clinics.rows.map((clinic) => clinic.name)).toEqual(['Riverside Clinic']);
    expect(clinics.unreadable).toBe(0);
  });

  it.each<[string, () => { trpc: Quorvane_tRPC_Context; auth: QuorvaneAuth }, string]>([
    ['a user without a record', () => freshPage('auth0|nobody'), 'Failed to load your user_id from the Quorvane database'],
    ['a signed-out user', () => ({ trpc: freshPage(SUBJECTS.clinician).trpc, auth: fakeSession() }), 'User not authenticated'],
    ['no API client', () => ({ trpc: { initialized: false }, auth: freshPage(SUBJECTS.clinician).auth }), 'tRPC not initialized'],
  ])('fails for %s', async (_name, page, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { trpc, auth } = page();
    await expect(getMyClinics(trpc, auth)).rejects.toThrow(message);
  });
});

describe('clinic data hooks on a page where nothing else set the session', () => {
  it('reads the clinic details', async () => {
    const { wrapper } = freshPage(SUBJECTS.clinician);
    const { result } = renderHook(() => useClinicDetails(IDS.clinic), { wrapper });
    await waitFor(() => expect(result.current.data?.name).toBe('Riverside Clinic'));
  });

  it('fails for a clinic the server does not know', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { wrapper } = freshPage(SUBJECTS.clinician);
    const { result } = renderHook(() => useClinicDetails(IDS.unknown), { wrapper });
    await waitFor(() => expect(result.current.error?.message).toBe('Failed to query clinic details'));
  });

  it('puts the two built-in zones groups first only when the global groups are asked for', async () => {
    const readZones = async (withGlobal: boolean) => {
      const { wrapper } = freshPage(SUBJECTS.clinician);
      const { result } = renderHook(() => useClinicZones(IDS.clinic, withGlobal), { wrapper });
      await waitFor(() => expect(result.current.error ?? result.current.data).toBeDefined());
      return result.current;
    };
    const clinicOnly = await readZones(false);
    const all = await readZones(true);
    const own = clinicOnly.data!;
    expect(all.data!.length).toBe(own.length + 3);
    expect(all.data!.slice(0, 2).every((group) => group.zone_definitions.every((zone) => zone.hardcoded))).toBe(true);
    expect(own.every((group) => group.zone_definitions.some((zone) => !zone.hardcoded))).toBe(true);
  });

  it('reads the assessments with a token that carries read:assessments', async () => {
    const { wrapper, auth } = freshPage(SUBJECTS.clinician);
    const { result } = renderHook(() => useAvailableAssessments(IDS.clinic), { wrapper });
    await waitFor(() => expect(result.current.data?.map((a) => a.title)).toContain('Baseline'));
    const scopes = vi.mocked(auth.getAccessTokenSilently).mock.calls.map((call) => JSON.stringify(call[0]));
    expect(scopes.some((text) => text.includes('read:assessments'))).toBe(true);
  });

  it.each([
    ['useClinicDetails', (): unknown => useClinicDetails(42 as never), '[useClinicDetails] Invalid clinic UUID, not a string'],
    ['useClinicZones', (): unknown => useClinicZones(undefined as never), '[useClinicZones] Invalid clinic UUID, not a string'],
  ])('%s refuses an id that is not a text while rendering', (_name, hook, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { wrapper } = freshPage(SUBJECTS.clinician);
    expect(() => renderHook(hook, { wrapper })).toThrow(message);
  });
});
