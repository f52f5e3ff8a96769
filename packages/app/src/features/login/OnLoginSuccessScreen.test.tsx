import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createWorkspaceHarness } from '../scan_session/testing/workspaceHarness';
import { OnLoginSuccessScreen } from './OnLoginSuccessScreen';

const CLINIC_ID = '10000000-0000-4000-8000-000000000001';

/** What the API client raises when no answer came (the server is away): no code from a server. */
function noAnswer() {
  const failure = new Error('fetch failed');
  failure.name = 'TRPCClientError';
  return failure;
}

function refused(code: string) {
  return Object.assign(new Error('No Quorvane user'), { name: 'TRPCClientError', data: { code } });
}

beforeEach(() => {
  vi.stubEnv('NEXT_PUBLIC_QUORVANE_FRONTEND_ENVIRONMENT', 'native');
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the page after sign-in', () => {
  it('says the server is not answering and goes on to the clinic once it answers, rather than to an empty dashboard', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const harness = createWorkspaceHarness({ at: '/auth/on-login-success' });
    let away = true;
    harness.procedures['users.get_associated_quorvane_users'] = vi.fn(async () => {
      if (away) throw noAnswer();
      return [{ uid: 'u1' }];
    });
    harness.procedures['clinics.list'] = vi.fn(async () => [
      {
        clinic_id: CLINIC_ID,
        name: 'Riverside',
        owner_id: '20000000-0000-4000-8000-000000000001',
        createdAt: 1767603600000,
        updatedAt: 1767603600000,
      },
    ]);
    render(<OnLoginSuccessScreen />, { wrapper: harness.Wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    screen.getByText('The server is not answering. Quorvane goes on to your clinic as soon as it answers.');
    expect(screen.getByTestId('location').textContent).toBe('/auth/on-login-success');
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(screen.getByTestId('location').textContent).toBe('/auth/on-login-success');
    away = false;
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(screen.getByTestId('location').textContent).toBe(`/patients?clinic_id=${CLINIC_ID}`);
  });

  it('goes to the dashboard at once when the server answers with a refusal', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const harness = createWorkspaceHarness({ at: '/auth/on-login-success' });
    harness.procedures['users.get_associated_quorvane_users'] = vi.fn(async () => {
      throw refused('NOT_FOUND');
    });
    render(<OnLoginSuccessScreen />, { wrapper: harness.Wrapper });
    await act(async () => {});
    await vi.waitFor(() => expect(screen.getByTestId('location').textContent).toBe('/dashboard'));
    expect(screen.queryByText(/The server is not answering/)).toBeNull();
  });
});
