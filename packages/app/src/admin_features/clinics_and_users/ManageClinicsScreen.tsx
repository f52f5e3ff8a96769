import { clinicSchema, type Clinic } from '@quorvane/common';
import { useTRPC } from '@quorvane/trpc-client';
import type { ColumnDef } from '@tanstack/react-table';
import { useDeferredValue, useMemo } from 'react';
import useSWR from 'swr';
import { useToast } from '../../contexts/toasts';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { Page } from '../../design/frame/Page';
import { useInAppNavigate } from '../../design/navigation';
import { DataTable } from '../../design/table/DataTable';
import type { TableRowActionDefinition } from '../../design/table/RowActionsMenu';
import { asApiClientSession, useAuth } from '../../features/auth/useAuth';
import { getClinicPatientsBrowserUrl, getClinicSettingsPageUrl } from '../../hooks/clinicUrls';
import { localDate } from '../../utils/localTime';
import { checkedList, readableRows } from '../../utils/storedRecords';
import { AllClinicsListLocalCacheKey } from './adminCacheKeys';
import { TitledTable } from './TitledTable';

export interface AllClinicsTableRow {
  clinic_id: string;
  name: string;
  owner_id: string;
  created_at: string;
  updated_at: string;
}

export function toAllClinicsTableRow(clinic: Clinic): AllClinicsTableRow {
  return {
    clinic_id: clinic.clinic_id,
    name: clinic.name,
    owner_id: clinic.owner_id,
    created_at: localDate(clinic.createdAt),
    updated_at: localDate(clinic.updatedAt),
  };
}

const columns: ColumnDef<AllClinicsTableRow>[] = [
  { id: 'clinic_id', header: 'Clinic ID', accessorKey: 'clinic_id' },
  { id: 'name', header: 'Clinic Name', accessorKey: 'name' },
  { id: 'owner_id', header: 'Clinic Owner', accessorKey: 'owner_id' },
  { id: 'created_at', header: 'Created At', accessorKey: 'created_at' },
  { id: 'updated_at', header: 'Updated At', accessorKey: 'updated_at' },
];

const HIDDEN_COLUMNS = ['owner_id', 'clinic_id'];

export function useAllClinics() {
  const auth = useAuth();
  const trpc = useTRPC();
  const response = useSWR(auth.isAuthenticated ? AllClinicsListLocalCacheKey : null, async () => {
    if (!trpc.initialized) throw new Error('tRPC client not initialized');
    trpc.setAuth(asApiClientSession(auth));
    return readableRows(clinicSchema, await trpc.getClient().clinics.list.query({ type: 'all' }, { context: { requiredScopes: ['list:clinics'] } }));
  });
  return checkedList(response);
}

export function ManageClinics() {
  const { data, unreadable, isLoading } = useAllClinics();
  const navigate = useInAppNavigate();
  const { createToast } = useToast();
  // A failed load leaves the table empty: the administrator sees no clinics, not an error.
  // Drawn from the list as a transition, which yields to the browser every few milliseconds.
  const shown = useDeferredValue(data);
  const rows = useMemo(() => (Array.isArray(shown) ? shown.map(toAllClinicsTableRow) : []), [shown]);
  const rowActions = useMemo<TableRowActionDefinition<AllClinicsTableRow>[]>(
    () => [
      { label: 'View Patients', icon: 'people', action: (row) => navigate(getClinicPatientsBrowserUrl(row.clinic_id)) },
      { label: 'Clinic Settings', icon: 'settings', action: (row) => navigate(getClinicSettingsPageUrl(row.clinic_id)) },
    ],
    [navigate],
  );
  return (
    <TitledTable title="Manage Clinics:">
      <UnshownRecords count={unreadable} singular="clinic" plural="clinics" rest="The other clinics are listed below." />
      <DataTable
        columns={columns}
        data={rows}
        loading={(isLoading && data === undefined) || shown !== data}
        dataTypeName="All Clinics"
        defaultHiddenColumns={HIDDEN_COLUMNS}
        add_row_button={{ type: 'link', href: '/admin/create_clinic', text: 'Create Clinic' }}
        onRowPress={(row) => {
          const id: unknown = row.original.clinic_id;
          if (typeof id !== 'string' || id === '') {
            createToast({ message: `Invalid clinic ID: ${String(id)}`, variant: 'failure' });
            return;
          }
          navigate(getClinicPatientsBrowserUrl(id));
        }}
        row_actions={rowActions}
      />
    </TitledTable>
  );
}

export function ManageClinicsScreen() {
  return (
    <Page backHref="/admin" accountHref="/account" currentHref="/admin/manage_clinics">
      <ManageClinics />
    </Page>
  );
}
