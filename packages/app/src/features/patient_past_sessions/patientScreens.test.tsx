import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { SWRConfig } from 'swr';
import { describe, expect, it, vi } from 'vitest';
import { SessionProvider, signedInAs } from '../auth/testing';

// The navigation bar reads the user's clinics; the frame is shown as its title and back link.
vi.mock('../../design/frame/Page', () => ({
  Page: ({ title, backHref, children }: { title?: string; backHref?: string; children?: ReactNode }) => (
    <main>
      <h1>{title}</h1>
      <a href={backHref}>back</a>
      {children}
    </main>
  ),
}));

const { PastPatientScanSessionsScreen } = await import('./PastPatientScanSessionsScreen');
const { PatientOverviewScreen } = await import('../patient_overview/PatientOverviewScreen');

const CLINIC = '2d7f9c74-6f2a-4b85-9c5e-7f2c3b4d5e6f';
const PATIENT = '1c6e8b63-5e1f-4a74-8b4d-6e1b2a3c4d5e';
const USER = '6b1d3eb8-0d6e-4fc9-8a92-bd6a7f8192a3';
const KNOWN = '5a0c2fa7-9c5d-4eb8-8f81-ac5f6e708192';
const UNKNOWN = '9e4a60eb-3a91-4cf2-8dc5-e09da2b3c4d6';
const session = (n: number, assessment_id?: string) => ({
  session_id: `00000000-0000-4000-8000-00000000000${n}`, created_at: 1_700_000_000_000 + n, user_id: USER, patient_id: PATIENT, clinic_id: CLINIC,
  ...(assessment_id !== undefined && { assessment_id }),
});

function Address() {
  const location = useLocation();
  return <output data-testid="address">{`${location.pathname}${location.search}`}</output>;
}

function renderAt(address: string, sessions: unknown[] | Error = []) {
  const listSessions = vi.fn(async () => {
    if (sessions instanceof Error) throw sessions;
    return sessions;
  });
  const trpc = {
    initialized: true, setAuth: vi.fn(), acquireAccessToken: vi.fn(),
    getClient: () => ({
      scan_sessions: { list_scan_sessions: { query: listSessions } },
      assessments: { list: { query: async () => [{ assessment_id: KNOWN, title: 'Gluten Check', objective: 'abc', ownership: { global: true } }] } },
    }),
  } as unknown as Quorvane_tRPC_Context;
  render(
    <SWRConfig value={{ provider: () => new Map(), shouldRetryOnError: false }}>
      <SessionProvider session={signedInAs('auth0|fixture-clinician', [])}>
        <TRPC_Context.Provider value={trpc}>
          <MemoryRouter initialEntries={[address]}>
            <Routes>
              <Route path="/patient" element={<PatientOverviewScreen />} />
              <Route path="/past_scan_sessions" element={<PastPatientScanSessionsScreen />} />
              <Route path="*" element={null} />
            </Routes>
            <Address />
          </MemoryRouter>
        </TRPC_Context.Provider>
      </SessionProvider>
    </SWRConfig>,
  );
  return listSessions;
}

const back = () => screen.getByRole('link', { name: 'back' }).getAttribute('href');

describe('patient overview', () => {
  it.each([
    {
      build: 'desktop', query: `clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=Ann+Lee&patient_sex=female`, title: 'Ann Lee',
      links: {
        'Start scan session': `/start_scan_session?clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=Ann+Lee&patient_sex=female`,
        'View past sessions': `/past_scan_sessions?clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=Ann+Lee&patient_sex=female`,
      },
    },
    {
      build: 'web', query: `clinic_id=${CLINIC}&patient_id=${PATIENT}`, title: 'Patient Profile',
      links: { 'View past sessions': `/past_scan_sessions?clinic_id=${CLINIC}&patient_id=${PATIENT}` },
    },
  ])('in the $build build, titled "$title", links on with the patient', ({ build, query, title, links }) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', build === 'desktop' ? 'native' : 'web');
    renderAt(`/patient?${query}`);
    expect(screen.getByRole('heading').textContent).toBe(title);
    expect(back()).toBe(`/patients?clinic_id=${CLINIC}`);
    const shown = Object.fromEntries(screen.getAllByRole('link').filter((link) => link.textContent !== 'back').map((link) => [link.textContent, link.getAttribute('href')]));
    expect(shown).toEqual(links);
  });
});

describe('past sessions', () => {
  it('shows "N/A" and "Unknown" for a session without a known assessment and opens a row through the loader, without an invalid sex', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const listSessions = renderAt(`/past_scan_sessions?clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=Ann&patient_sex=other`, [
      session(1, KNOWN), session(2), session(3, UNKNOWN),
    ]);
    expect(screen.getByRole('heading').textContent).toBe("Ann's Past Sessions");
    expect(back()).toBe(`/patient?clinic_id=${CLINIC}&patient_id=${PATIENT}&patient_name=Ann&patient_sex=other`);
    await screen.findByRole('cell', { name: 'Gluten Check' });
    expect(listSessions).toHaveBeenCalledWith({ patient_id: PATIENT, clinic_id: CLINIC }, { context: { requiredScopes: ['read:scan'] } });
    expect(screen.getAllByRole('cell', { name: 'Unknown' })).toHaveLength(2);
    // The two id columns start hidden.
    expect(screen.queryByRole('columnheader', { name: /Session ID/ })).toBeNull();
    expect(screen.queryByRole('columnheader', { name: /Assessment ID/ })).toBeNull();
    fireEvent.click(within(screen.getAllByRole('row')[2]!).getAllByRole('cell')[0]!);
    expect(screen.getByTestId('address').textContent).toBe(
      `/load_scan_session?clinic_id=${CLINIC}&patient_id=${PATIENT}&session_id=${session(2).session_id}&session_start_time=1700000000002&patient_name=Ann`,
    );
  });

  it('lists the sessions newest first, whatever order the server answers in', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const day = 86_400_000;
    const at = (n: number, created_at: number) => ({ ...session(n, KNOWN), created_at });
    renderAt(`/past_scan_sessions?clinic_id=${CLINIC}&patient_id=${PATIENT}`, [at(1, 1_700_000_000_000 + day), at(2, 1_700_000_000_000 + 3 * day), at(3, 1_700_000_000_000)]);
    await screen.findAllByRole('cell', { name: 'Gluten Check' });
    const shown = screen.getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell')[1]!.textContent);
    expect(shown).toEqual(['11/17/2023, 10:13:20 PM', '11/15/2023, 10:13:20 PM', '11/14/2023, 10:13:20 PM']);
  });

  it('shows the empty table when the sessions cannot be read', async () => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    renderAt(`/past_scan_sessions?clinic_id=${CLINIC}&patient_id=${PATIENT}`, new Error(`Patient ${PATIENT} not found in clinic ${CLINIC}`));
    expect(await screen.findByText('No results.')).toBeTruthy();
  });

  it.each([
    { query: `clinic_id=${CLINIC}`, back: `/patients?clinic_id=${CLINIC}` },
    { query: '', back: '/dashboard' },
  ])('without a patient ($query) shows only its frame, back to $back', ({ query, back: expected }) => {
    vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'web');
    const listSessions = renderAt(`/past_scan_sessions?${query}`);
    expect(screen.getByRole('heading').textContent).toBe('Patient Past Sessions');
    expect(back()).toBe(expected);
    expect(screen.queryByRole('table')).toBeNull();
    expect(listSessions).not.toHaveBeenCalled();
  });
});
