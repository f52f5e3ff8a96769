import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { SWRConfig } from 'swr';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionProvider, signedInAs } from '../auth/testing';

// The page frame's navigation bar reads the user's clinics; the browser is tested on its own.
vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));

const { PatientsBrowserScreen } = await import('./PatientsBrowserScreen');

const CLINIC = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e10';
const PATIENT = '3f1b2c4d-0000-4000-8000-000000000001';

function Address() {
  const location = useLocation();
  return <output data-testid="address">{`${location.pathname}${location.search}`}</output>;
}

function renderBrowser(answer: () => Promise<unknown>) {
  const query = vi.fn(answer);
  const trpc = {
    initialized: true,
    setAuth: vi.fn(),
    acquireAccessToken: vi.fn(),
    getClient: () => ({ clinics: { list_patients: { query } } }),
  } as unknown as Quorvane_tRPC_Context;
  render(
    <SWRConfig value={{ provider: () => new Map(), shouldRetryOnError: false }}>
      <SessionProvider session={signedInAs('auth0|fixture-clinician', [])}>
        <TRPC_Context.Provider value={trpc}>
          <MemoryRouter initialEntries={[`/patients?clinic_id=${CLINIC}`]}>
            <Routes>
              <Route path="/patients" element={<PatientsBrowserScreen />} />
              <Route path="*" element={null} />
            </Routes>
            <Address />
          </MemoryRouter>
        </TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>,
  );
  return query;
}

describe('patients browser', () => {
  beforeEach(() => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
  });

  it.each([
    { answer: 'a failure', reply: () => Promise.reject(new Error('database is down')) },
    { answer: 'no list', reply: () => Promise.resolve(null) },
  ])('shows the failure alert when the server answers $answer', async ({ reply }) => {
    const query = renderBrowser(reply);
    expect(await screen.findByText('Failed to fetch patients list')).toBeTruthy();
    expect(query).toHaveBeenCalledWith(
      { type: 'clinicPatients', clinic_id: CLINIC },
      { context: { requiredScopes: ['list:patients'] } },
    );
  });

  it.each([
    { stored: 'one record', bad: 1, title: '1 patient could not be shown' },
    { stored: 'two records', bad: 2, title: '2 patients could not be shown' },
  ])('lists the other patients and says so when $stored past the rules cannot be shown', async ({ bad, title }) => {
    const tooLong = { user_id: '3f1b2c4d-0000-4000-8000-000000000002', clinic_id: CLINIC, addedAt: 1, fullName: 'n'.repeat(301) };
    const notARecord = { user_id: 'not-an-id', clinic_id: CLINIC };
    renderBrowser(async () => [{ user_id: PATIENT, clinic_id: CLINIC, addedAt: 0, fullName: 'Ann Lee' }, tooLong, ...(bad === 2 ? [notARecord] : [])]);
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getByRole('cell', { name: 'Ann Lee' })).toBeTruthy();
    expect(screen.queryByText('Failed to fetch patients list')).toBeNull();
    expect(screen.queryByRole('cell', { name: 'n'.repeat(301) })).toBeNull();
  });

  it('shows the notice, not the first-patient invitation, when no stored record can be shown', async () => {
    renderBrowser(async () => [{ user_id: PATIENT, clinic_id: CLINIC, addedAt: 0, fullName: 'n'.repeat(289) }]);
    expect(await screen.findByText('1 patient could not be shown')).toBeTruthy();
    expect(screen.queryByText('Add Your First Patient')).toBeNull();
  });

  it('shows a record without name or sex as "N/A" and opens it with the name placeholder and no sex', async () => {
    renderBrowser(async () => [{ user_id: PATIENT, clinic_id: CLINIC, addedAt: 0 }]);
    fireEvent.click(await screen.findByRole('cell', { name: 'N/A' }));
    expect(screen.getByTestId('address').textContent).toBe(
      `/patient?clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=N%2FA`,
    );
  });
});
