import type { ComponentType } from 'react';
import { Alert } from '../../design/feedback/Alert';
import { LoadingPage } from '../../design/feedback/LoadingPage';
import { Spinner } from '../../design/feedback/Spinner';
import { Card } from '../../design/frame/Card';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppNavigate } from '../../design/navigation';
import { getClinicPatientsBrowserUrl } from '../../hooks/clinicUrls';
import { useClinicDetails } from '../../hooks/useClinicDetails';
import { cn } from '../../utils/cn';
import { unshownReason } from '../../utils/storedRecords';
import { ClinicAssessmentsSettings } from './ClinicAssessmentsSettings';
import { ClinicUsersSettings } from './ClinicUsersSettings';
import { ClinicZonesSettings } from './ClinicZonesSettings';
import { GeneralSettings } from './GeneralSettings';
import {
  clinicSettingsViews,
  isClinicSettingsView,
  selectedSettingsView,
  withSettingsView,
  type ClinicSettingsView,
  type SettingsViewComponentProps,
} from './settingsViews';

export function ClinicName({ clinic_id }: { clinic_id: string }) {
  const { data: clinic, error } = useClinicDetails(clinic_id);
  if (error !== undefined) return <p>{error instanceof Error ? error.message : String(error)}</p>;
  if (clinic === undefined) return <Spinner />;
  return <p className="text-center text-lg font-bold">{clinic.name}</p>;
}

export interface ClinicSettingsViewSelectorProps {
  settings_view: string;
  set_settings_view: (view: ClinicSettingsView) => void;
}

export function ClinicSettingsViewSelector({ settings_view, set_settings_view }: ClinicSettingsViewSelectorProps) {
  return (
    <nav aria-label="Clinic settings views" className="flex flex-col divide-y divide-gray-400 overflow-hidden rounded-[6px] border border-gray-400">
      {clinicSettingsViews.map((view) => {
        const selected = view === settings_view;
        return (
          <button
            key={view}
            type="button"
            aria-current={selected ? 'page' : undefined}
            onClick={() => set_settings_view(view)}
            className={cn(
              'w-[16rem] max-w-full px-4 py-2 text-left outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-[rgba(59,130,246,0.5)]',
              selected ? 'bg-tertiary text-white' : 'bg-white hover:bg-[#E5E7EB]',
            )}
          >
            {view}
          </button>
        );
      })}
    </nav>
  );
}

const VIEW_PANELS: Record<ClinicSettingsView, ComponentType<SettingsViewComponentProps>> = {
  General: GeneralSettings,
  Users: ClinicUsersSettings,
  Assessments: ClinicAssessmentsSettings,
  Zones: ClinicZonesSettings,
};

/** Over every view of a clinic stored before today's rules: it opens with what can be shown. */
export function ClinicBreaksRules({ clinic_id }: { clinic_id: string }) {
  const { data: clinic, meetsRules } = useClinicDetails(clinic_id);
  if (clinic === undefined || meetsRules) return null;
  return (
    <Alert
      variant="warning"
      title="This clinic does not meet the rules"
      message={`${unshownReason(1, 'clinic')} What can be shown of it is shown here.`}
      containerClassName="mb-4"
    />
  );
}

export function ClinicSettingsViewPanel({ clinic_id, settings_view }: { clinic_id: string; settings_view: string }) {
  // An unknown name in the address shows the first view rather than nothing.
  const Panel = VIEW_PANELS[isClinicSettingsView(settings_view) ? settings_view : 'General'];
  return (
    <>
      <ClinicBreaksRules clinic_id={clinic_id} />
      <Panel clinic_id={clinic_id} />
    </>
  );
}

export interface ClinicSettingsLayoutProps {
  clinic_id: string;
  back_href: string;
  settings_view: string;
  set_settings_view: (view: ClinicSettingsView) => void;
}

export function ClinicSettingsLayout({ clinic_id, back_href, settings_view, set_settings_view }: ClinicSettingsLayoutProps) {
  const raised = (
    <div className="flex max-h-full flex-col items-center gap-4 overflow-y-auto p-4">
      <ClinicName clinic_id={clinic_id} />
      <ClinicSettingsViewSelector settings_view={settings_view} set_settings_view={set_settings_view} />
    </div>
  );
  return (
    <Page
      title="Clinic Settings"
      titleIconName="settings"
      backHref={back_href}
      accountHref="/account"
      customCard={(props) => <Card {...props} raisedSection={raised} />}
    >
      <ClinicSettingsViewPanel clinic_id={clinic_id} settings_view={settings_view} />
    </Page>
  );
}

/** One clinic's details, clinicians, assessments and zone groups. */
export function ClinicSettingsScreen() {
  const query = useCurrentQuery();
  const navigate = useInAppNavigate();
  const clinic_id = query.get('clinic_id');
  if (clinic_id === null) {
    return (
      <Page title="Clinic Settings" backHref="/account" accountHref="/account">
        <LoadingPage />
      </Page>
    );
  }
  return (
    <ClinicSettingsLayout
      clinic_id={clinic_id}
      back_href={getClinicPatientsBrowserUrl(clinic_id)}
      settings_view={selectedSettingsView(query)}
      set_settings_view={(view) => navigate(withSettingsView(query, view))}
    />
  );
}
