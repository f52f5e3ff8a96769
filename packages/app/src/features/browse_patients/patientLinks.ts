// Links of the patient screens. Queries are built with URLSearchParams, so a
// name holding "&", "=" or "#" stays one value.

export function getAddPatientHref(clinic_id: string): string {
  return `/add_patient?${new URLSearchParams({ clinic_id }).toString()}`;
}

export interface PatientOverviewLink {
  clinic_id: string;
  patient_id: string;
  patient_name?: string;
  patient_sex?: string;
}

/** The patient overview from a row of the patients table; an empty name or a missing sex is left out. */
export function getPatientOverviewHref({ clinic_id, patient_id, patient_name, patient_sex }: PatientOverviewLink): string {
  const query = new URLSearchParams({ clinic_id, patient_id });
  if (patient_name !== undefined && patient_name !== '') query.set('patient_name', patient_name);
  if (patient_sex !== undefined) query.set('patient_sex', patient_sex);
  return `/patient?${query.toString()}`;
}
