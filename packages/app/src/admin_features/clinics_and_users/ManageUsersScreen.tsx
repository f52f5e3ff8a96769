import { newClinicianUserSchema, type NewClinicianUser } from '@quorvane/common';
import { useTRPC, userDataSchema, type UserData } from '@quorvane/trpc-client';
import type { ColumnDef } from '@tanstack/react-table';
import { useMemo, useState } from 'react';
import useSWR, { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Button } from '../../design/button/Button';
import { Dialog } from '../../design/dialog/Dialog';
import { Form } from '../../design/forms/Form';
import { FormControl } from '../../design/forms/FormControl';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { Page } from '../../design/frame/Page';
import { TextInput } from '../../design/inputs/TextInput';
import { DataTable } from '../../design/table/DataTable';
import { asApiClientSession, useAuth } from '../../features/auth/useAuth';
import { checkedList, readableRows } from '../../utils/storedRecords';
import { localDateTime } from '../../utils/localTime';
import { allUsersAdminSWRCacheKey } from './adminCacheKeys';
import { TitledTable } from './TitledTable';

export interface AllUsersTableRow {
  uid: string;
  email: string;
  phone: string;
  createdAt: string;
}

export function toAllUsersTableRow(user: UserData): AllUsersTableRow {
  return {
    uid: user.uid,
    email: typeof user.email === 'string' ? user.email : 'N/A',
    phone: typeof user.phone === 'string' ? user.phone : 'N/A',
    // Read by people, as the clinics tables write their times: the local date and time.
    createdAt: typeof user.createdAt === 'number' ? localDateTime(user.createdAt) : 'N/A',
  };
}

const columns: ColumnDef<AllUsersTableRow>[] = [
  { id: 'uid', header: 'User ID', accessorKey: 'uid' },
  { id: 'email', header: 'Email', accessorKey: 'email' },
  { id: 'phone', header: 'Phone', accessorKey: 'phone' },
  { id: 'createdAt', header: 'Creation Time', accessorKey: 'createdAt' },
];

const asText = (value: unknown) => (typeof value === 'string' ? value : undefined);

const FIELDS: { id: keyof NewClinicianUser; label: string }[] = [
  { id: 'firstName', label: 'First Name' },
  { id: 'lastName', label: 'Last Name' },
  { id: 'email', label: 'Email' },
  { id: 'auth0', label: 'Auth0 User ID' },
];

export function CreateUserForm({ onCreated }: { onCreated: () => void }) {
  const auth = useAuth();
  const trpc = useTRPC();
  const { createToast } = useToast();
  const { mutate } = useSWRConfig();
  const [submitting, setSubmitting] = useState(false);

  const submit = async (values: NewClinicianUser) => {
    const fail = (message: string) => createToast({ message, variant: 'failure' });
    const parsed = newClinicianUserSchema.safeParse(values);
    if (!parsed.success) return fail('Failed to parse create new user form inputs');
    if (!auth.isAuthenticated || !trpc.initialized) return fail('tRPC or Auth not ready');
    setSubmitting(true);
    try {
      trpc.setAuth(asApiClientSession(auth));
      const uid = await trpc.getClient().admin.users.create_new_quorvane_user.mutate(parsed.data);
      createToast({ message: `Successfully created new user with UID: ${uid}`, variant: 'success', duration: 8000 });
      void mutate(allUsersAdminSWRCacheKey);
      onCreated();
    } catch (failure) {
      // The server's refusal is logged; the administrator is told only that the user was not created.
      console.error('Failed to create new user', failure);
      fail(typeof failure === 'string' ? failure : 'Failed to create new user');
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <Form<NewClinicianUser>
      id="create-user-form"
      schema={newClinicianUserSchema}
      defaultValues={{ firstName: '', lastName: '', email: '', auth0: '' }}
      onSubmit={submit}
      className="flex flex-col gap-4"
      render={({ form }) => (
        <>
          {FIELDS.map((field) => (
            <FormControl<NewClinicianUser>
              key={field.id}
              label={field.label}
              id={field.id}
              control={form.control}
              disabled={submitting}
              input={({ field: control, id }) => (
                <TextInput id={id} defaultValue={asText(control.value)} disabled={submitting} onChangeText={control.onChange} onBlur={control.onBlur} />
              )}
            />
          ))}
          <Button submit variant="solid" colorScheme="create" icon="add-circle" label="Create new user" loading={submitting} disabled={submitting} />
        </>
      )}
    />
  );
}

export function CreateUserDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog
      title="Create a new user (admin tool)"
      description="This new user will not be a patient or associated with any clinics. This is useful for onboarding a new clinician."
      open={open}
      onOpenChange={onOpenChange}
      content={<CreateUserForm onCreated={() => onOpenChange(false)} />}
    />
  );
}

export function ManageUsers() {
  const auth = useAuth();
  const trpc = useTRPC();
  const [creating, setCreating] = useState(false);
  const { data, unreadable, isLoading } = checkedList(
    useSWR(auth.isAuthenticated ? allUsersAdminSWRCacheKey : null, async () => {
      if (!trpc.initialized) throw new Error('tRPC client not initialized');
      trpc.setAuth(asApiClientSession(auth));
      return readableRows(userDataSchema, await trpc.getClient().admin.users.list.query());
    }),
  );
  const rows = useMemo(() => (Array.isArray(data) ? data.map(toAllUsersTableRow) : []), [data]);
  return (
    <TitledTable title="Users List:">
      <UnshownRecords count={unreadable} singular="user" plural="users" rest="The other users are listed below." />
      <DataTable
        columns={columns}
        data={rows}
        loading={isLoading && data === undefined}
        dataTypeName="All Users"
        add_row_button={{ type: 'button', text: 'Create a new user', icon: 'id-card', opensDialog: true, onPress: () => setCreating(true) }}
      />
      <CreateUserDialog open={creating} onOpenChange={setCreating} />
    </TitledTable>
  );
}

export function ManageUsersScreen() {
  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/manage_users">
      <ManageUsers />
    </Page>
  );
}
