import { dataMatrix, startTestApi, SUBJECTS, WORLD, type TestApi } from '@quorvane/api-service';
import { authScopes, Quorvane_tRPC_Client, TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { ToastsProvider } from '../../contexts/toasts';
import { SessionProvider, signedInAs } from '../../features/auth/testing';

vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
const { ExportAnonymizedDatasetScreen } = await import('./ExportAnonymizedDatasetScreen');

let api: TestApi;
let trpc: Quorvane_tRPC_Context;
const acquired: unknown[] = [];

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  api = await startTestApi();
  await api.seed({ ...WORLD, scans: [...WORLD.scans!, { ...WORLD.scans![0], scan_id: '40000000-0000-4000-8000-000000000002', data: dataMatrix(7) }] });
  const token = await api.mint({ sub: SUBJECTS.administrator, roles: 'Quorvane Admin', scope: authScopes.join(' ') });
  const url = new URL(api.trpcUrl);
  const client = new Quorvane_tRPC_Client({ server_hostname: url.hostname, server_port: Number(url.port), development: true });
  client.auth = { isAuthenticated: true, getAccessTokenSilently: async () => token, getAccessTokenWithPopup: async () => token };
  trpc = {
    initialized: true,
    getClient: () => client.client,
    acquireAccessToken: async (scopes) => {
      acquired.push(scopes);
      return token;
    },
    setAuth: () => {},
  };
});
afterAll(() => api?.close());

function statistic(title: string): string {
  const box = screen.getByText(title).parentElement!.parentElement!;
  return within(box).getAllByText(/./).at(-1)!.textContent!;
}

describe('anonymised dataset export screen', () => {
  it('enables saving only after a successful gathering, and a later failure disables it again', { timeout: 20_000 }, async () => {
    render(
      <ToastsProvider>
        <SessionProvider session={signedInAs(SUBJECTS.administrator, ['Quorvane Admin'])}>
          <TRPC_Context.Provider value={trpc}>
            <MemoryRouter>
              <ExportAnonymizedDatasetScreen />
            </MemoryRouter>
          </TRPC_Context.Provider>
        </SessionProvider>
      </ToastsProvider>,
    );
    const save = () => screen.getByRole('button', { name: /Download anonymized data as JSON/ }) as HTMLButtonElement;
    const gather = () => fireEvent.click(screen.getByRole('button', { name: /Gather dataset from server/ }));
    expect(save().disabled).toBe(true);
    expect(statistic('Last download time')).toBe('N/A');

    gather();
    await screen.findByText('Dataset has been gathered from the server', {}, { timeout: 10_000 });
    await waitFor(() => expect(save().disabled).toBe(false));
    expect(statistic('# of scans')).toBe('2');
    expect(statistic('# of patients')).toBe('1');
    expect(statistic('# of assessment types')).toBe('2');
    expect(acquired).toEqual([['read:scan', 'list:patients', 'read:biometrics', 'read:assessments']]);

    await api.setFaults({ 'biometrics.get': { raw_body: JSON.stringify({ result: { data: { not: 'a list' } } }) } });
    gather();
    await screen.findByText('Failed to gather data: Failed to loads all biometrics from the server', {}, { timeout: 10_000 });
    await waitFor(() => expect(save().disabled).toBe(true));
    // The earlier collections are still held and counted, but cannot be saved.
    expect(statistic('# of scans')).toBe('2');
    expect(statistic('Last download time')).toBe('N/A');
  });
});
