import { isValidSex } from '@quorvane/common';
import { Page } from '../../design/frame/Page';
import { useCurrentQuery } from '../../design/navigation';
import { PastSessionsTable } from './PastSessionsTable';

function backHref(clinic_id: string | null, patient_id: string | null, patient_name: string | null, patient_sex: string | null): string {
  if (clinic_id && patient_id) {
    const entries: [string, string][] = [['clinic_id', clinic_id], ['patient_id', patient_id]];
    if (patient_name) entries.push(['patient_name', patient_name]);
    if (patient_sex) entries.push(['patient_sex', patient_sex]);
    return `/patient?${new URLSearchParams(entries).toString()}`;
  }
  if (clinic_id) return `/patients?${new URLSearchParams({ clinic_id }).toString()}`;
  return '/dashboard';
}

/** Lists a patient's scan sessions in the clinic and opens a chosen one. */
export function PastPatientScanSessionsScreen() {
  const query = useCurrentQuery();
  const clinic_id = query.get('clinic_id');
  const patient_id = query.get('patient_id');
  const patient_name = query.get('patient_name');
  const patient_sex = query.get('patient_sex');
  return (
    <Page
      title={patient_name ? `${patient_name}'s Past Sessions` : 'Patient Past Sessions'}
      titleIconName="analytics"
      accountHref="/account"
      backHref={backHref(clinic_id, patient_id, patient_name, patient_sex)}
    >
      {clinic_id && patient_id && (
        <PastSessionsTable
          clinic_id={clinic_id}
          patient_id={patient_id}
          {...(patient_name && { patient_name })}
          {...(isValidSex(patient_sex) && { patient_sex: patient_sex as 'male' | 'female' })}
        />
      )}
    </Page>
  );
}
