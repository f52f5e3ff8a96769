import { HugeStyledLink } from '../../design/display/HugeStyledLink';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery } from '../../design/navigation';
import newScanImage from './media/new_scan.svg?url';
import scanHistoryImage from './media/scan_history.svg?url';
import { patientHref, readPatientQuery } from './patientLinks';

/** A patient's home screen: start a new scan session or look at past ones. */
export function PatientOverviewScreen() {
  const patient = readPatientQuery(useCurrentQuery());
  const backHref = patient.clinic_id ? `/patients?${new URLSearchParams({ clinic_id: patient.clinic_id }).toString()}` : '/patients';
  return (
    <Page title={patient.patient_name || 'Patient Profile'} titleIconName="id-card" backHref={backHref} accountHref="/account">
      <div className="flex flex-row flex-wrap items-stretch justify-center gap-6">
        <HugeStyledLink label="Start scan session" href={patientHref('/start_scan_session', patient)} nativeOnly
          imageHref={newScanImage} actualImageWidth={796} actualImageHeight={770} />
        <HugeStyledLink label="View past sessions" href={patientHref('/past_scan_sessions', patient)}
          imageHref={scanHistoryImage} actualImageWidth={638} actualImageHeight={586} />
      </div>
    </Page>
  );
}
