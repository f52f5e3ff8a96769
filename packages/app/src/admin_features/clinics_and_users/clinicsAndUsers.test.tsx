import { TRPC_Context, type Quorvane_tRPC_Context } from '@quorvane/trpc-client';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { SWRConfig } from 'swr';
import { describe, expect, it, vi } from 'vitest';
import { z } from 'zod';
import { ToastsProvider } from '../../contexts/toasts';
import { SessionProvider, signedInAs } from '../../features/auth/testing';

vi.mock('../../design/frame/Page', () => ({ Page: ({ children }: { children?: ReactNode }) => <>{children}</> }));
const { CreateClinicForm } = await import('./CreateClinicScreen');
const { ManageUsers, toAllUsersTableRow } = await import('./ManageUsersScreen');

function Address() {
  const location = useLocation();
  return <output data-testid="address">{`${location.pathname}${location.search}`}</output>;
}

function renderWith(client: unknown, screenElement: ReactNode) {
  const trpc = { initialized: true, setAuth: vi.fn(), acquireAccessToken: vi.fn(), getClient: () => client } as unknown as Quorvane_tRPC_Context;
  render(
    <SWRConfig value={{ provider: () => new Map(), shouldRetryOnError: false }}>
      <ToastsProvider>
        <SessionProvider session={signedInAs('auth0|fixture-administrator', ['Quorvane Admin'])}>
          <TRPC_Context.Provider value={trpc}>
            <MemoryRouter initialEntries={['/admin/create_clinic']}>
              <Routes>
                <Route path="/admin/create_clinic" element={screenElement} />
                <Route path="*" element={null} />
              </Routes>
              <Address />
            </MemoryRouter>
          </TRPC_Context.Provider>
        </SessionProvider>
      </ToastsProvider>
    </SWRConfig>,
  );
}

const OWNER = '8d0c52f4-6a47-4c37-9a57-5f4f1c1e0b00';
const NEW_CLINIC = '5a3e9b1c-2f44-4e7e-8c1d-3b6a7f0d9e99';

describe('create clinic form', () => {
  it.each<[string, () => Promise<unknown>, string]>([
    ['two linked users', async () => [{ uid: OWNER }, { uid: 'other' }], 'Failed to get users associated with your account: Error: Multiple associated users found'],
    ['no linked user', async () => [], 'Failed to get users associated with your account: Error: No associated users found'],
  ])('refuses an administrator with %s', async (_, users, message) => {
    const create = vi.fn();
    renderWith({ users: { get_associated_quorvane_users: { query: users } }, clinics: { create: { mutate: create } } }, <CreateClinicForm />);
    fireEvent.change(screen.getByPlaceholderText('Clinic Name'), { target: { value: 'Lakeside' } });
    fireEvent.click(screen.getByRole('button', { name: /Create New Clinic/ }));
    await screen.findByText(message);
    expect(create).not.toHaveBeenCalled();
  });

  it('names the refusal code twice when the server does not create the clinic, and keeps the name', async () => {
    const create = vi.fn(async () => ({ success: false, code: 'already_exists' }));
    renderWith({ users: { get_associated_quorvane_users: { query: async () => [{ uid: OWNER }] } }, clinics: { create: { mutate: create } } }, <CreateClinicForm />);
    fireEvent.change(screen.getByPlaceholderText('Clinic Name'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: /Create New Clinic/ }));
    await screen.findByText('Failed to create clinic: Error: Failed to create clinic: already_exists');
    // A name of spaces is not empty: the server judges it.
    expect(create).toHaveBeenCalledWith({ name: '   ', owner_id: OWNER });
    expect((screen.getByPlaceholderText('Clinic Name') as HTMLInputElement).value).toBe('   ');
  });

  it('shows the message of a name the server refuses, not the refusal\'s JSON', async () => {
    // The server's refusal of an input carries its schema's issues as JSON text.
    const refusal = z.object({ name: z.string().min(3, 'Clinic name must be at least 3 characters long') }).safeParse({ name: 'ab' });
    const create = vi.fn(async () => {
      throw new Error(refusal.error!.message);
    });
    renderWith({ users: { get_associated_quorvane_users: { query: async () => [{ uid: OWNER }] } }, clinics: { create: { mutate: create } } }, <CreateClinicForm />);
    fireEvent.change(screen.getByPlaceholderText('Clinic Name'), { target: { value: 'ab' } });
    fireEvent.click(screen.getByRole('button', { name: /Create New Clinic/ }));
    await screen.findByText('Failed to create clinic: Error: Clinic name must be at least 3 characters long');
  });

  it('goes to the new clinic\'s patients', async () => {
    renderWith(
      {
        users: { get_associated_quorvane_users: { query: async () => [{ uid: OWNER }] } },
        clinics: { create: { mutate: async () => ({ success: true, code: 'created', clinic_id: NEW_CLINIC }) } },
      },
      <CreateClinicForm />,
    );
    fireEvent.change(screen.getByPlaceholderText('Clinic Name'), { target: { value: 'Lakeside' } });
    fireEvent.click(screen.getByRole('button', { name: /Create New Clinic/ }));
    await screen.findByText(`Clinic created with ID ${NEW_CLINIC}`);
    await waitFor(() => expect(screen.getByTestId('address').textContent).toBe(`/patients?clinic_id=${NEW_CLINIC}`));
  });
});

describe('all users', () => {
  it('writes a missing e-mail or phone as N/A and a creation time as a local date and time, not ISO text', () => {
    const created = Date.UTC(2026, 2, 14, 9, 30, 5);
    const row = toAllUsersTableRow({ uid: 'u1', createdAt: created });
    expect(row).toEqual({ uid: 'u1', email: 'N/A', phone: 'N/A', createdAt: new Date(created).toLocaleString() });
    expect(row.createdAt).not.toContain('2026-03-14T');
    expect(toAllUsersTableRow({ uid: 'u2', email: 'a@b.c', phone: '1' })).toEqual({ uid: 'u2', email: 'a@b.c', phone: '1', createdAt: 'N/A' });
  });

  it('keeps the create-user dialog open with its values when the server refuses', async () => {
    const create = vi.fn(async () => {
      throw new Error('A Quorvane user already exists for auth0|nina-newcomer-01');
    });
    renderWith({ admin: { users: { list: { query: async () => [] }, create_new_quorvane_user: { mutate: create } } } }, <ManageUsers />);
    fireEvent.click(await screen.findByRole('button', { name: /Create a new user/ }));
    const values: [string, string][] = [
      ['First Name', 'Nina'],
      ['Last Name', 'Newcomer'],
      ['Email', 'nina@clinic.test'],
      ['Auth0 User ID', 'auth0|nina-newcomer-01'],
    ];
    for (const [label, value] of values) fireEvent.change(screen.getByLabelText(label), { target: { value } });
    fireEvent.click(screen.getByRole('button', { name: /Create new user/ }));
    await screen.findByText('Failed to create new user');
    expect(create).toHaveBeenCalledWith({ firstName: 'Nina', lastName: 'Newcomer', email: 'nina@clinic.test', auth0: 'auth0|nina-newcomer-01' });
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((screen.getByLabelText('Auth0 User ID') as HTMLInputElement).value).toBe('auth0|nina-newcomer-01');
  });
});
