import type { ColumnDef } from '@tanstack/react-table';
import { useMemo } from 'react';
import { useToast } from '../../contexts/toasts';
import { UnshownRecords } from '../../design/feedback/UnshownRecords';
import { useInAppNavigate } from '../../design/navigation';
import { DataTable } from '../../design/table/DataTable';
import { useClinicZones } from '../../hooks/useClinicZones';
import { useAdmin } from '../auth/userRoles';
import { getEditClinicZoneHref, toClinicZonesTableData, type ClinicZonesTableData, type SettingsViewComponentProps } from './settingsViews';

const columns: ColumnDef<ClinicZonesTableData>[] = [
  { id: 'zones_group_id', header: 'Zones Group ID', accessorKey: 'zones_group_id' },
  { id: 'zones_group_name', header: 'Zones Group Name', accessorKey: 'zones_group_name' },
  { id: 'num_zones', header: '# of zones', accessorKey: 'num_zones' },
  { id: 'ownership', header: 'Ownership', accessorKey: 'ownership' },
];

const HIDDEN_COLUMNS = ['zones_group_id'];

export function ClinicZonesSettings({ clinic_id }: SettingsViewComponentProps) {
  const { data, unreadable, error, isLoading } = useClinicZones(clinic_id, true);
  const admin = useAdmin();
  const navigate = useInAppNavigate();
  const { createToast } = useToast();
  const rows = useMemo(() => (error === undefined && Array.isArray(data) ? toClinicZonesTableData(data) : []), [data, error]);
  const newGroupHref = `/zones_editor?${new URLSearchParams({ clinic_id }).toString()}`;
  const table = (
    <DataTable
      columns={columns}
      data={rows}
      loading={isLoading && data === undefined}
      dataTypeName="Clinic Zones"
      defaultHiddenColumns={HIDDEN_COLUMNS}
      add_row_button={{ type: 'link', href: newGroupHref, text: 'Create zones group', icon: 'analytics' }}
      onRowPress={(row) => {
        const { zones_group_id, ownership } = row.original;
        if (typeof zones_group_id !== 'string') return;
        const global = ownership === 'Global';
        if (global && !admin.loading && !admin.isAdmin) {
          // The editor opens read-only for them.
          createToast({ message: 'Warning: Only admins can edit global zone groups', variant: 'failure' });
        }
        navigate(getEditClinicZoneHref({ zones_group_id, ownership: global ? { global: true } : { clinic_id } }));
      }}
    />
  );
  if (unreadable === 0 || error !== undefined) return table;
  return (
    <div className="flex flex-col gap-4">
      <UnshownRecords count={unreadable} singular="zones group" plural="zones groups" rest="The clinic's other zones groups are listed below." />
      {table}
    </div>
  );
}
