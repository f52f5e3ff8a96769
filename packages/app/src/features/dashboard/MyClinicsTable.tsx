import type { Clinic } from '@quorvane/common';
import type { ColumnDef } from '@tanstack/react-table';
import { useMemo } from 'react';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { useInAppNavigate } from '../../design/navigation';
import type { TableRowActionDefinition } from '../../design/table/RowActionsMenu';
import { DataTable } from '../../design/table/DataTable';
import { getClinicPatientsBrowserUrl, getClinicSettingsPageUrl } from '../../hooks/clinicUrls';
import { useMyClinics } from '../../hooks/myClinics';
import { localDateTime } from '../../utils/localTime';

export interface MyClinicsTableRow {
  name: string;
  clinic_id: string;
  created_at: string;
}

export function toMyClinicsTableRow(clinic: Clinic): MyClinicsTableRow {
  return { name: clinic.name, clinic_id: clinic.clinic_id, created_at: localDateTime(clinic.createdAt) };
}

const columns: ColumnDef<MyClinicsTableRow>[] = [
  { id: 'name', header: 'Clinic Name', accessorKey: 'name', enableHiding: false },
  { id: 'clinic_id', header: 'Clinic ID', accessorKey: 'clinic_id' },
  { id: 'created_at', header: 'Creation Time', accessorKey: 'created_at' },
];

/** The clinic id of a row, which must be a text before it goes into an address. */
export function checkedClinicId(row: MyClinicsTableRow): string {
  if (typeof row.clinic_id !== 'string') {
    console.error('Clinic row without a text clinic_id:', row);
    throw new Error('Invalid clinic_id');
  }
  return row.clinic_id;
}

/** The signed-in user's clinics, each opening its patients or its settings. */
export function MyClinicsTable() {
  const { data: clinics, unreadable, isLoading } = useMyClinics();
  const navigate = useInAppNavigate();
  const rows = useMemo(() => (clinics ?? []).map(toMyClinicsTableRow), [clinics]);
  const rowActions = useMemo<TableRowActionDefinition<MyClinicsTableRow>[]>(
    () => [
      { label: 'View Patients', icon: 'people', action: (row) => navigate(getClinicPatientsBrowserUrl(checkedClinicId(row))) },
      { label: 'Clinic Settings', icon: 'settings', action: (row) => navigate(getClinicSettingsPageUrl(checkedClinicId(row))) },
    ],
    [navigate],
  );
  const table = (
    <DataTable
      columns={columns}
      data={rows}
      loading={isLoading || clinics === undefined}
      dataTypeName="Clinics"
      defaultHiddenColumns={['clinic_id']}
      onRowPress={(row) => navigate(getClinicPatientsBrowserUrl(checkedClinicId(row.original)))}
      row_actions={rowActions}
    />
  );
  if (unreadable === 0) return table;
  return (
    <div className="flex flex-col gap-4">
      <UnshownRecords count={unreadable} singular="clinic" plural="clinics" rest="Your other clinics are listed below." />
      {table}
    </div>
  );
}
