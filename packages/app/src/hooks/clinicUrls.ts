// Links to a clinic's screens. The query is built with URLSearchParams, so an
// id holding "&", "=" or "#" stays one value and cannot add parameters.

const clinicQuery = (clinic_id: string) => new URLSearchParams({ clinic_id }).toString();

export function getClinicPatientsBrowserUrl(clinic_id: string): string {
  return `/patients?${clinicQuery(clinic_id)}`;
}

export function getClinicSettingsPageUrl(clinic_id: string): string {
  return `/clinic_settings?${clinicQuery(clinic_id)}`;
}
