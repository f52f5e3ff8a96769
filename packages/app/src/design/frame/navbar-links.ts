import { getClinicPatientsBrowserUrl, getClinicSettingsPageUrl } from '../../hooks/clinicUrls';

interface ClinicRef {
  clinic_id: string;
}

const onlyClinic = (clinics: readonly ClinicRef[] | undefined) => (clinics?.length === 1 ? clinics[0] : undefined);

/** The logo's target: the patients of the user's only clinic, else the account screen. */
export function navbarLogoHref(clinics: readonly ClinicRef[] | undefined): string {
  const clinic = onlyClinic(clinics);
  return clinic ? getClinicPatientsBrowserUrl(clinic.clinic_id) : '/account';
}

/**
 * The settings button's target: the clinic the current address names when it
 * is one of the user's, else the user's only clinic, else the account screen.
 */
export function navbarSettingsHref(clinics: readonly ClinicRef[] | undefined, queryClinicId: string | null): string {
  const named = queryClinicId === null ? undefined : clinics?.find((clinic) => clinic.clinic_id === queryClinicId);
  const clinic = named ?? onlyClinic(clinics);
  return clinic ? getClinicSettingsPageUrl(clinic.clinic_id) : '/account';
}
