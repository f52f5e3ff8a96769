/** The patient as record screens carry it in their address. */
export interface PatientQuery {
  clinic_id: string | null;
  patient_id: string | null;
  patient_name: string | null;
  patient_sex: string | null;
}

export function readPatientQuery(query: URLSearchParams): PatientQuery {
  return {
    clinic_id: query.get('clinic_id'),
    patient_id: query.get('patient_id'),
    patient_name: query.get('patient_name'),
    patient_sex: query.get('patient_sex'),
  };
}

/** A route with the patient's query, each value only when it is non-empty. */
export function patientHref(route: string, patient: PatientQuery): string {
  const entries = (['clinic_id', 'patient_id', 'patient_name', 'patient_sex'] as const)
    .map((name): [string, string | null] => [name, patient[name]])
    .filter((entry): entry is [string, string] => entry[1] !== null && entry[1] !== '');
  const query = new URLSearchParams(entries).toString();
  return query === '' ? route : `${route}?${query}`;
}
