import type { Clinic } from '@quorvane/common';
import { useSWRConfig } from 'swr';
import { useToast } from '../../contexts/toasts';
import { Spinner } from '../../design/feedback/Spinner';
import { useInAppNavigate } from '../../design/navigation';
import { useMyClinicsCacheKey } from '../../hooks/myClinics';
import { getClinicDetailsSWRCacheKey, useClinicDetails } from '../../hooks/useClinicDetails';
import { useAdmin } from '../auth/userRoles';
import { ClinicianIdDialog } from './ClinicianIdDialog';
import { SettingRow } from './GeneralSettings';
import type { SettingsViewComponentProps } from './settingsViews';
import { useOwnUserId } from './useOwnUserId';

export function AddClinicianDialog({ clinic_id }: { clinic_id: string }) {
  const { mutate } = useSWRConfig();
  const { createToast } = useToast();
  return (
    <ClinicianIdDialog
      triggerLabel="Add a clinician"
      title="Add a clinician"
      description="Add a new clinician to this clinic. Enter in the unique ID for their Quorvane account."
      formId="add-clinician-form"
      fieldDescription="Enter in the new clinician's Quorvane User ID"
      submitLabel="Add clinician"
      icon="add"
      colorScheme="primary"
      send={(client, clinician_id) =>
        client.clinics.add_clinician.mutate({ clinic_id, clinician_id }, { context: { requiredScopes: ['add:clinicians'] } })
      }
      failureMessage="Failed to add clinician to clinic"
      onSuccess={(_, close) => {
        createToast({ message: 'Successfully added clinician to clinic', variant: 'success' });
        void mutate(getClinicDetailsSWRCacheKey(clinic_id));
        close();
      }}
    />
  );
}

export function TransferClinicOwnershipDialog({ clinic }: { clinic: Clinic }) {
  const { mutate } = useSWRConfig();
  const { createToast } = useToast();
  const navigate = useInAppNavigate();
  return (
    <ClinicianIdDialog
      triggerLabel="Transfer clinic ownership"
      title="Transfer ownership (admin tool)"
      description="Transfer the ownership of a clinic to a clinician within the clinic. This will remove your account from the clinic in the process. Enter in the unique UUID for their Quorvane account."
      formId="transfer-ownership-to-clinician-form"
      fieldDescription="Enter in the new clinic owner's Quorvane User ID. Note that they must already be a clinician of this clinic."
      submitLabel="Transfer Ownership"
      icon="paper-plane"
      colorScheme="destructive"
      // Whether the new owner is a clinician of the clinic is for the server to decide.
      send={(client, clinician_id) => client.admin.clinics.transfer_clinic_ownership.mutate({ clinic_id: clinic.clinic_id, clinician_id })}
      failureMessage="Failed to transfer ownership to clinician"
      onSuccess={(clinician_id) => {
        createToast({ message: `Successfully transferred ownership to clinician ${clinician_id}`, variant: 'success' });
        void mutate(getClinicDetailsSWRCacheKey(clinic.clinic_id));
        void mutate(useMyClinicsCacheKey);
        // The user may no longer belong to the clinic.
        navigate('/account');
      }}
    />
  );
}

const you = (id: string, own: string | undefined) => (own !== undefined && id === own ? `${id} (you)` : id);

export function ClinicUsersSettings({ clinic_id }: SettingsViewComponentProps) {
  const { data: clinic, error } = useClinicDetails(clinic_id);
  const own = useOwnUserId();
  const admin = useAdmin();
  const ready = clinic !== undefined && error === undefined;
  const mayManage = ready && ((own !== undefined && clinic.owner_id === own) || (!admin.loading && admin.isAdmin));
  const clinicians = clinic?.clinicians ?? [];
  return (
    <div className="flex flex-col gap-2">
      <h3 className="text-lg font-bold">User Settings:</h3>
      <SettingRow label="Owner ID: ">{ready ? <span className="[overflow-wrap:anywhere]">{you(clinic.owner_id, own)}</span> : <Spinner size={20} />}</SettingRow>
      <div className="flex flex-col gap-1">
        <span className="font-bold">Clinician IDs: </span>
        {!ready ? (
          <Spinner size={20} />
        ) : clinicians.length === 0 ? (
          <span>None</span>
        ) : (
          <ul className="list-disc pl-6">
            {clinicians.map((clinician) => (
              <li key={clinician} className="[overflow-wrap:anywhere]">{you(clinician, own)}</li>
            ))}
          </ul>
        )}
      </div>
      {ready && mayManage && (
        <div className="mt-2 flex flex-row flex-wrap gap-4">
          <AddClinicianDialog clinic_id={clinic_id} />
          {clinicians.length > 0 && <TransferClinicOwnershipDialog clinic={clinic} />}
        </div>
      )}
    </div>
  );
}
