import type { ReactNode } from 'react';
import { Button } from '../../design/button/Button';
import { Spinner } from '../../design/feedback/Spinner';
import { getClinicPatientsBrowserUrl } from '../../hooks/clinicUrls';
import { useClinicDetails } from '../../hooks/useClinicDetails';
import type { SettingsViewComponentProps } from './settingsViews';

export function SettingRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-row flex-wrap items-center gap-1">
      <span className="font-bold">{label}</span>
      {children}
    </div>
  );
}

export function GeneralSettings({ clinic_id }: SettingsViewComponentProps) {
  const { data: clinic, error } = useClinicDetails(clinic_id);
  const ready = clinic !== undefined && error === undefined;
  const value = (text: () => string) => (ready ? <span className="[overflow-wrap:anywhere]">{text()}</span> : <Spinner size={20} />);
  return (
    <div className="flex flex-col gap-2">
      <h3 className="text-lg font-bold">General Settings:</h3>
      <SettingRow label="Clinic Name: ">{value(() => clinic!.name)}</SettingRow>
      <SettingRow label="Clinic ID: ">{value(() => clinic!.clinic_id)}</SettingRow>
      <SettingRow label="Creation Date: ">{value(() => new Date(clinic!.createdAt).toLocaleDateString())}</SettingRow>
      <div className="mt-2 flex flex-row">
        <Button variant="solid" colorScheme="primary" icon="people" label="View clinic patients" href={getClinicPatientsBrowserUrl(clinic_id)} />
      </div>
    </div>
  );
}
