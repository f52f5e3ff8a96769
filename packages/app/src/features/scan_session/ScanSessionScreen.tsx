import { useEffect, useRef } from 'react';
import { Skeleton } from '../../design/feedback/Skeleton';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery, useInAppReplace } from '../../design/navigation';
import { ScanProgressBar } from './ScanProgressBar';
import {
  useClinicID, useLatestScanProgressReport, usePatientID, usePatientName, usePreparedSessionID, useScanIsRunning, useSessionID,
} from './scanSessionAccessors';
import { SessionOutageStatusLine } from './SessionOutageStatusLine';
import { ProgressEventWatcher } from './useScanProgressEventListener';
import { SessionLogicEffectsComponent, type LoopTimerRef } from './useSessionControlLoopsEffect';
import { MosaicLayoutComponent } from './workspace/MosaicLayoutComponent';
import { ScanSessionTabView, type ScanSessionTabLayoutComponent } from './workspace/ScanSessionTabView';

export interface ScanSessionParameters {
  clinic_id?: string;
  patient_id?: string;
  session_id?: string;
  patient_name?: string;
  patient_sex?: string;
}

/** Where the workspace returns to: the patient, else the clinic's patients, else the patients list. */
export function scanSessionBackHref({ clinic_id, patient_id, patient_name, patient_sex }: ScanSessionParameters): string {
  if (clinic_id && patient_id) {
    const query = new URLSearchParams({ clinic_id, patient_id });
    if (patient_name) query.set('patient_name', patient_name);
    if (patient_sex) query.set('patient_sex', patient_sex);
    return `/patient?${query.toString()}`;
  }
  if (clinic_id) return `/patients?${new URLSearchParams({ clinic_id }).toString()}`;
  return '/patients';
}

function readParameters(query: URLSearchParams): ScanSessionParameters {
  const read = (name: string) => query.get(name) ?? undefined;
  return {
    clinic_id: read('clinic_id'),
    patient_id: read('patient_id'),
    session_id: read('session_id'),
    patient_name: read('patient_name'),
    patient_sex: read('patient_sex'),
  };
}

/**
 * Whose session this is and how far the running scan has come, beside the
 * page's title and so above every tab: whatever the tabs hold, a scan of half
 * a minute is never shown as a bare "Pause Scanning".
 */
export function SessionStatusLine() {
  const patientName = usePatientName();
  const running = useScanIsRunning();
  const report = useLatestScanProgressReport();
  return (
    <div className="flex min-h-[36px] flex-row flex-wrap items-center justify-between gap-x-4 gap-y-1 px-4 py-1" data-testid="session-status">
      <span className="min-w-0 truncate text-[16px] font-bold">{patientName ?? 'Unnamed patient'}</span>
      {running && (
        <div className="flex min-w-0 flex-row items-center gap-2">
          <span className="text-[14px]">Scanning:</span>
          <ScanProgressBar report={report} />
        </div>
      )}
    </div>
  );
}

export function ScanSessionPageLayout({ tab_layout_component }: { tab_layout_component: ScanSessionTabLayoutComponent }) {
  const session_id = useSessionID();
  const patient_id = usePatientID();
  const clinic_id = useClinicID();
  if (!clinic_id) return <Skeleton grow className="min-h-[50vh] w-full" />;
  return (
    <>
      <ScanSessionTabView key={`${session_id}/${patient_id}/${clinic_id}`} tab_layout_component={tab_layout_component} clinic_id={clinic_id} />
    </>
  );
}

/** The workspace of the session the loader prepared; any other address goes back at once. */
export function ScanSessionScreen({ tab_layout_component }: { tab_layout_component: ScanSessionTabLayoutComponent }) {
  const parameters = readParameters(useCurrentQuery());
  const replace = useInAppReplace();
  const stored = { session_id: useSessionID(), patient_id: usePatientID(), clinic_id: useClinicID() };
  const preparedSession = usePreparedSessionID();
  const controlLoopTimerRef: LoopTimerRef = useRef(null);
  const scanUploadLoopTimerRef: LoopTimerRef = useRef(null);
  const tagUploadLoopTimerRef: LoopTimerRef = useRef(null);
  const backHref = scanSessionBackHref(parameters);
  const { session_id, patient_id, clinic_id } = parameters;
  const prepared =
    Boolean(session_id && patient_id && clinic_id) &&
    stored.session_id === session_id &&
    // A preparation that failed part-way leaves the ids in the store, but not this mark.
    preparedSession === session_id &&
    stored.patient_id === patient_id &&
    stored.clinic_id === clinic_id;

  useEffect(() => {
    if (!prepared) replace(backHref);
  }, [prepared, backHref, replace]);

  if (!prepared) return null;
  const sessionKey = `${session_id}/${patient_id}/${clinic_id}`;
  return (
    <>
      <Page
        title="Scan Session"
        titleIconName="fitness"
        titleAside={<SessionStatusLine />}
        // The workspace is taller than the desktop window: the scan's progress and the
        // outage lines stay at the top of the window while the page scrolls to a tile.
        titleBelow={<SessionOutageStatusLine />}
        stickyTitle
        accountHref="/account"
        backHref={backHref}
        currentHref="/scan_session"
        dontPadCard
      >
        <ScanSessionPageLayout key={sessionKey} tab_layout_component={tab_layout_component} />
      </Page>
      <SessionLogicEffectsComponent
        key={sessionKey}
        controlLoopTimerRef={controlLoopTimerRef}
        scanUploadLoopTimerRef={scanUploadLoopTimerRef}
        tagUploadLoopTimerRef={tagUploadLoopTimerRef}
      />
      <ProgressEventWatcher />
    </>
  );
}

/** The page of "/scan_session". */
export function ScanSessionScreenHOC() {
  return <ScanSessionScreen tab_layout_component={MosaicLayoutComponent} />;
}
